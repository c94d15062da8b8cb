// Bilinear filtering of A8R8G8B8 texels for the four lanes of a quad at once, each channel across the lanes.
#pragma once

#include "platform/d3d9/Image.h"

#include <emmintrin.h>

#include <cstdint>

namespace d3d9sw {

// Red, green, blue and alpha, each of the four lanes: [channel][lane].
using QuadChannels = float[4][4];

// Where a filter writes the lanes' channels: red, green, blue and alpha, four floats each, `stride` floats apart.
struct ChannelRows {
    float* first;
    std::uint32_t stride;

    float* row(int channel) const { return first + std::uint32_t(channel) * stride; }
};

inline ChannelRows rowsOf(QuadChannels& channels)
{
    return {channels[0], 4};
}

// The lanes' bilinear samples of an A8R8G8B8 image at (u, v), addressed in the modes given (not the border), with
// the operations of one lane filtered alone.
void bilinearQuad(const Image& image, const float (&u)[4], const float (&v)[4], DWORD addressU, DWORD addressV,
                  ChannelRows out);

// The lanes' samples of two levels at (u, v) mixed: near + (far - near) * weight, channel by channel, each level
// filtered as bilinearQuad filters it. The two levels are worked on side by side.
void trilinearQuad(const Image& near, const Image& far, const float (&u)[4], const float (&v)[4], DWORD addressU,
                   DWORD addressV, float weight, ChannelRows out);

// Two quads at the same levels and weight, each as trilinearQuad filters it: the second's lanes are lanes 4 to 7 of
// (u, v) and of each row written.
void trilinearQuadPair(const Image& near, const Image& far, const float (&u)[8], const float (&v)[8], DWORD addressU,
                       DWORD addressV, float weight, ChannelRows out);
// Four quads likewise, quad n with weight n: its lanes are lanes 4n to 4n + 3.
void trilinearQuadBatch(const Image& near, const Image& far, const float (&u)[16], const float (&v)[16],
                        DWORD addressU, DWORD addressV, const float (&weights)[4], ChannelRows out);

}
