#pragma once
#include <functional>
#include <optional>
#include <string>

namespace tv {

// Writes to a temporary name beside the file ("NAME.tmp.PID"), flushes and syncs it,
// renames it over the file and syncs the folder, so a crash never leaves half a file.
// On failure the file is as it was, the temporary is gone and *why names the cause.
bool write_file_atomic(const std::string& path, const std::string& content, std::string* why = nullptr);
std::optional<std::string> read_file(const std::string& path);
bool file_exists(const std::string& path);

// For tests of failure paths: while set, a write to a path for which it returns an error
// text fails with that text (as a full or read-only disk would). Empty: the write goes on.
void set_write_fault(std::function<std::string(const std::string& path)> fault);

}  // namespace tv
