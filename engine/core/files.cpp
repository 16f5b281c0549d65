/*
 * Reads whole files and replaces them in a single step. A write sends each stdio and sync call
 * through one error latch, and the rename is tried only when all of them succeeded. An injected
 * fault, kept in a function-local static, is asked first, before the disk is touched.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tv {

namespace {

std::function<std::string(const std::string&)>& write_fault() {
    static std::function<std::string(const std::string&)> fault;
    return fault;
}

// Returns false every time, so a caller can report and leave in one statement; a null why drops
// the text.
bool failed(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

}  // namespace

void set_write_fault(std::function<std::string(const std::string& path)> fault) { write_fault() = std::move(fault); }

bool write_file_atomic(const std::string& path, const std::string& content, std::string* why) {
    if (write_fault()) {
        std::string injected = write_fault()(path);
        if (!injected.empty()) return failed(why, injected);
    }
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return failed(why, std::strerror(errno));
    int err = 0;
    // Keeps the first error only, since cleanup calls may overwrite errno. EIO stands in when a
    // failing call set none.
    auto check = [&](bool ok) {
        if (!ok && !err) err = errno ? errno : EIO;
    };
    errno = 0;
    check(std::fwrite(content.data(), 1, content.size(), f) == content.size());
    check(std::fflush(f) == 0);
    check(::fsync(::fileno(f)) == 0);
    // Runs even after an earlier failure, so the stream is released on every path.
    check(std::fclose(f) == 0);
    if (!err) check(std::rename(tmp.c_str(), path.c_str()) == 0);
    if (err) {
        std::remove(tmp.c_str());
        return failed(why, std::strerror(err));
    }
    // The rename itself lasts only once the folder is synced.
    std::string dir = std::filesystem::path(path).parent_path().string();
    // A bare file name has an empty parent path, so the current folder is opened instead.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

std::optional<std::string> read_file(const std::string& path) {
    std::error_code ec;
    // Opening a folder as a stream can succeed on Linux, so folders are ruled out first.
    if (std::filesystem::is_directory(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace tv
