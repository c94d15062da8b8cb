// The first bytes of every telemetry stream, and the opening of a client-configuration request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace telemetry {

// The first object of a stream: object marker, inline traits with two sealed members, a six-byte
// inline class name and the start of that name, ".value".
constexpr std::array<std::uint8_t, 8> streamSignature = {0x0A, 0x23, 0x0D, 0x2E, 0x76, 0x61, 0x6C, 0x75};

constexpr std::string_view clientConfigRequestOpening = "*MC1*";

// True when `count` is at least 8 and the bytes start with the stream signature.
bool fileSignatureMatches(const std::uint8_t* bytes, std::size_t count);

}
