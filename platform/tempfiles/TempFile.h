// New files with unique names, made atomically so that no two callers get the same one.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

// Creates an empty file (mode 0600) in the folder, named the prefix and six random characters, and
// returns its path; empty with the reason in `error` when the folder takes no new file.
std::filesystem::path createUniqueFile(const std::filesystem::path& folder, const std::string& prefix,
                                       std::error_code& error);

}
