// Recorded ETC1 and PVRTC uploads decoded to pixels the device can sample, with their length checks.
#pragma once

#include <cstdint>
#include <vector>

namespace quelt3d::context3d {

// The compressed data a context's uploads carry.
enum class CompressedData : std::int32_t { none = 0, etc1 = 1, pvrtc4 = 2 };

constexpr int transcodingFailed = 3677;
constexpr std::int64_t largestTranscodedSide = 8192;

// Decodes `length` bytes into `pixels`, width x height blue, green, red, alpha pixels (resized to that;
// in alpha-plane mode only the alpha bytes change). 0, or transcodingFailed without touching `pixels`
// when a side lies outside 1 to 8192, the data is shorter than the image needs or the format is none.
int TranscodeTexture(CompressedData format, const std::uint8_t* data, std::int64_t length, std::int64_t width,
                     std::int64_t height, bool alphaPlane, std::vector<std::uint8_t>& pixels);

}
