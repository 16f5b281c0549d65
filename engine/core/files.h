#pragma once
#include <optional>
#include <string>

namespace tv {

// Writes to a temporary name beside the file, flushes, then renames over it, so a crash
// never leaves half a file.
bool write_file_atomic(const std::string& path, const std::string& content);
std::optional<std::string> read_file(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace tv
