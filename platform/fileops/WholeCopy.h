// Copying a file so that its new name only ever holds the whole copy.
#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// Copies `from` to `to` when nothing has that name; false, with no error, when something has. The bytes go to a file
// without a name (or, where the file system has none such, a hidden one) in the folder of `to`, are flushed to the
// disk and only then take the name; room for the whole copy is asked for first, so that a file system without it
// fails at once. Any failure comes back in `error` and leaves nothing behind in that folder.
bool copyWhole(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

// The same for the file open at the descriptor, from its first byte, whatever its position.
bool copyWhole(int from, const std::filesystem::path& to, std::error_code& error);

}
