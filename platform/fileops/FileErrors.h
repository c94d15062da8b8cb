// Error codes of file operations that the platform reports in its own terms.
#pragma once

#include <system_error>

namespace platform {

enum class FileError {
    inUse = 1,  // another process holds the file open in a way that forbids the operation
};

const std::error_category& fileErrorCategory();
std::error_code make_error_code(FileError error);

// True for the "file in use" sharing failure, in the platform's own code or the system's.
bool isFileInUse(const std::error_code& error);

}

template <>
struct std::is_error_code_enum<platform::FileError> : std::true_type {};
