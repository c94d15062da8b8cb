// A checksum of a file's bytes (StreamChecksum.h): tells a file whose bytes are as they were (touched, or written
// again with the same bytes) from one whose bytes changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// The checksum of every byte of the file behind the descriptor, read where they lie; none when a read fails.
std::optional<std::uint64_t> fileChecksum(int descriptor);

// The same for the regular file the name leads to, links followed; none when it cannot be read.
std::optional<std::uint64_t> fileChecksum(const std::filesystem::path& name);

}
