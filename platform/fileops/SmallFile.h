// Reading a small regular file whole, without waiting on what is no such file and without following a link.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The bytes of the file the path names when it is a regular file itself (no link, pipe, device or folder) of at most
// `longest` bytes; none otherwise, and none when it cannot be opened or read. Nothing at the path is waited on, and
// no more than `longest` + 1 bytes are read, however the file grows meanwhile.
std::optional<std::string> readSmallRegularFile(const std::filesystem::path& file, std::size_t longest);

}
