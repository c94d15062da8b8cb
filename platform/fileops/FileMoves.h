// Moving a file to a name that nothing has yet.
#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// Moves the file to `to` when nothing has that name; false, with no error, when something has. Across file systems
// the file is copied whole (WholeCopy.h) and the original removed. Other failures come back in `error`, the file where
// it was and nothing at `to`.
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

}
