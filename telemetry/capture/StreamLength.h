// The length of a seekable stream of bytes.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>

namespace telemetry {

// The stream's length in bytes, read position left at its start; none when it cannot be told.
inline std::optional<std::uint64_t> streamLength(std::istream& in)
{
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0);
    if (length < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

}
