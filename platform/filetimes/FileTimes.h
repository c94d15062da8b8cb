// Modification times as the file system records them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// Microseconds since 1970-01-01 00:00:00 UTC of the last change of the file's contents (links followed); nothing
// when the file cannot be examined.
std::optional<int64_t> modificationMicroseconds(const std::filesystem::path& path);

}
