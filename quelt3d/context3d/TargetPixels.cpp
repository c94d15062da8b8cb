// Render-target pixels converted to 8-bit canvas pixels.
#include "quelt3d/context3d/TargetPixels.h"

#include "platform/d3d9/Formats.h"

#include <cstring>

namespace quelt3d::Context3D {

namespace {

std::uint8_t toByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 1.0f ? 255 : std::uint8_t(value * 255.0f + 0.5f);
}

struct Layout {
    int channels;    // red first
    bool half;       // 16-bit floats, else 32-bit
};

bool layoutOf(D3DFORMAT format, Layout& layout)
{
    switch (format) {
    case D3DFMT_R32F: layout = {1, false}; return true;
    case D3DFMT_G32R32F: layout = {2, false}; return true;
    case D3DFMT_A32B32G32R32F: layout = {4, false}; return true;
    case D3DFMT_G16R16F: layout = {2, true}; return true;
    case D3DFMT_A16B16G16R16F: layout = {4, true}; return true;
    default: return false;
    }
}

float channelOf(const std::uint8_t* pixel, const Layout& layout, int channel)
{
    if (channel >= layout.channels)
        return 0.0f;
    if (layout.half) {
        std::uint16_t half;
        std::memcpy(&half, pixel + channel * 2, 2);
        return d3d9sw::halfToFloat(half);
    }
    float value;
    std::memcpy(&value, pixel + channel * 4, 4);
    return value;
}

}

void ConvertTargetRow(D3DFORMAT format, const std::uint8_t* source, std::uint32_t count, std::uint8_t* destination)
{
    if (format == D3DFMT_A8R8G8B8) {
        std::memcpy(destination, source, std::size_t(count) * 4);
        return;
    }
    Layout layout{};
    if (!layoutOf(format, layout))
        return;
    const std::size_t bytesPerPixel = std::size_t(layout.channels) * (layout.half ? 2 : 4);
    for (std::uint32_t x = 0; x < count; ++x, source += bytesPerPixel, destination += 4) {
        destination[0] = toByte(channelOf(source, layout, 2));
        destination[1] = toByte(channelOf(source, layout, 1));
        destination[2] = toByte(channelOf(source, layout, 0));
        destination[3] = toByte(channelOf(source, layout, 3));
    }
}

}
