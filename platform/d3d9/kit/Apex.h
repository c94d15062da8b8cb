// The kit's pipeline vocabulary: vertex elements and sampler setups.
#pragma once

#include <cstdint>

namespace APEX {

// How a vertex element is read; the numbers are the kit's own.
enum class ElementType : std::uint8_t {
    float1 = 1,
    float2 = 2,
    float3 = 3,
    float4 = 4,
    bytes4 = 9,  // four bytes, each read as a fraction of 255
};

// One element of a vertex declaration: read from a stream at an offset, as texture coordinate set `usageIndex`.
struct Element {
    std::uint8_t stream = 0;
    std::uint16_t offset = 0;
    ElementType type = ElementType::float1;
    std::uint8_t usageIndex = 0;
};

enum class Filter : std::uint8_t { point, linear };
enum class MipFilter : std::uint8_t { none, point, linear };
enum class Wrap : std::uint8_t { clamp, repeat };

// How a texture stage samples: filters, wrapping of both coordinates, the level-of-detail bias, the most
// detailed level it may read, and whether texels are sRGB.
struct Sampler {
    Filter filter = Filter::point;
    MipFilter mipFilter = MipFilter::none;
    Wrap wrap = Wrap::clamp;
    float lodBias = 0;
    std::uint32_t maxMipLevel = 0;
    bool srgb = false;
};

}
