// The texture format table.
#include "quelt3d/context3d/TextureFormats.h"

namespace quelt3d::Context3D {

namespace {

// Keeps the fixed facts about each texture format and answers queries from them. A code is looked
// up by position, so entries must stay in code order.
constexpr TextureFormatInfo formats[] = {
    {4, 1, true, 0, 1},     // 1 BGRA32
    {8, 1, true, 0, 2},     // 2 RGBA64HALFFLOAT
    {8, 1, true, 5, 3},     // 3 RG64FLOAT
    {16, 1, true, 0, 4},    // 4 RGBA128FLOAT
    {4, 1, true, 4, 5},     // 5 R32FLOAT
    {8, 4, false, 1, 6},    // 6 COMPRESSED
    {4, 1, true, 5, 7},     // 7 RG32HALFFLOAT
    {16, 4, false, 2, 8},   // 8 COMPRESSEDALPHA
    {2, 1, false, 0, 9},    // 9 BGR16PACKED565
    {2, 1, false, 0, 10},   // 10 BGRA16PACKED4444
    {4, 1, false, 0, 1},    // 11 BGRA32SRGB
    {8, 4, false, 1, 6},    // 12 COMPRESSEDSRGB
    {16, 4, false, 2, 8},   // 13 COMPRESSEDALPHASRGB
    {16, 4, false, 6, 14},  // 14
    {16, 4, false, 6, 14},  // 15
};

}

const TextureFormatInfo* textureFormatInfo(std::int32_t format)
{
    // Codes start at 1 and the array at 0, so the range test must change together with the table.
    return format >= 1 && format <= 15 ? &formats[format - 1] : nullptr;
}

bool isSrgbFormat(std::int32_t format)
{
    const TextureFormatInfo* info = textureFormatInfo(format);
    // An sRGB entry is known by naming another code as its base: 11 names 1 and counts as sRGB,
    // while 1 names itself and does not.
    return info && info->baseFormat != format;
}

bool isRenderableFormat(std::int32_t format)
{
    const TextureFormatInfo* info = textureFormatInfo(format);
    return info && info->renderable;
}

}
