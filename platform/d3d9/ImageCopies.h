// Pixel work between images: exact copies, point and bilinear stretches, and fills.
#pragma once

#include "platform/d3d9/Image.h"

namespace d3d9sw {

// Copies the rectangle `from` of src to (x, y) of dst, both of one format, rows of whole blocks.
void copyRect(const Image& src, const RECT& from, Image& dst, LONG x, LONG y);

// Scales `from` of src onto `to` of dst (uncompressed formats). POINT takes the texel under each destination
// texel's centre; LINEAR blends the four nearest, texel centres at half-integers, clamped to `from`.
void stretchRect(const Image& src, const RECT& from, Image& dst, const RECT& to, D3DTEXTUREFILTERTYPE filter);

// Rows `top` to `bottom` (excluded) of an image.
struct ImageRows {
    std::uint32_t top;
    std::uint32_t bottom;
};

// Every channel of every texel of the rows, from an A8R8G8B8 colour.
void fillColour(Image& image, D3DCOLOR colour, ImageRows rows);

// The depth (D3DCLEAR_ZBUFFER) and stencil (D3DCLEAR_STENCIL) parts of the rows of a D24S8 image.
void fillDepthStencil(Image& image, DWORD flags, float z, DWORD stencil, ImageRows rows);

}
