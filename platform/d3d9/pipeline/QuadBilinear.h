// Bilinear filtering of A8R8G8B8 texels for the four lanes of a quad at once, each channel across the lanes.
#pragma once

#include "platform/d3d9/Image.h"

#include <emmintrin.h>

namespace d3d9sw {

// Red, green, blue and alpha, each of the four lanes: [channel][lane].
using QuadChannels = float[4][4];

// The lanes' bilinear samples of an A8R8G8B8 image at (u, v), addressed in the modes given (not the border), with
// the operations of one lane filtered alone.
void bilinearQuad(const Image& image, const float (&u)[4], const float (&v)[4], DWORD addressU, DWORD addressV,
                  QuadChannels& out);

// The lanes' samples of two levels at (u, v) mixed: near + (far - near) * weight, channel by channel, each level
// filtered as bilinearQuad filters it. The two levels are worked on side by side.
void trilinearQuad(const Image& near, const Image& far, const float (&u)[4], const float (&v)[4], DWORD addressU,
                   DWORD addressV, float weight, QuadChannels& out);

}
