// Names and values of the command enumerations.
#include "quelt3d/commands/CommandEnums.h"

#include <cstddef>


namespace quelt3d::commands {

namespace {

// Maps the numeric field values of recorded calls to the names printed in the text form. Each
// table is private to this file and reaches callers through an exported Enumeration that holds a
// pointer and a count; nameOf then searches it from the front. Clear-mask entries are also read
// one by one as bit sets, so ALL must stay ahead of the flags it contains, or 7 would print as
// three names.
constexpr EnumEntry clearMaskEntries[] = {{"ALL", 7}, {"COLOR", 1}, {"DEPTH", 2}, {"STENCIL", 4}};
// Entries need not be in numeric order, as 8 before 7 shows, because lookup compares values and
// does not index. 14 and 15 have no entry and give "?".
constexpr EnumEntry textureFormatEntries[] = {{"NONE", 0}, {"BGRA32", 1}, {"RGBA64HALFFLOAT", 2},
    {"RG64FLOAT", 3}, {"RGBA128FLOAT", 4}, {"R32FLOAT", 5}, {"COMPRESSED", 6}, {"COMPRESSEDALPHA", 8},
    {"RG32HALFFLOAT", 7}, {"BGR16PACKED565", 9}, {"BGRA16PACKED4444", 10}, {"BGRA32SRGB", 11},
    {"COMPRESSEDSRGB", 12}, {"COMPRESSEDALPHASRGB", 13}, {"LAST", 16}};
constexpr EnumEntry sourceCompressedFormatEntries[] = {{"UNAVAILABLE", 0}, {"OPAQUE_DXT1", 1},
    {"OPAQUE_ETC1", 2}, {"OPAQUE_PVRTC4", 4}, {"OPAQUE_MASK", 15}, {"ALPHA_DXT5", 16}, {"ALPHA_ETC1", 32},
    {"ALPHA_PVRTC4", 64}, {"ALPHA_MASK", 240}};
constexpr EnumEntry compareModeEntries[] = {{"ALWAYS", 0}, {"NEVER", 1}, {"LESS", 2}, {"LESSEQUAL", 3},
    {"EQUAL", 4}, {"GREATEREQUAL", 5}, {"GREATER", 6}, {"NOTEQUAL", 7}, {"INVALID_COMPAREMODE", 255}};
constexpr EnumEntry triangleFaceEntries[] = {
    {"NONE", 0}, {"FRONT", 1}, {"BACK", 2}, {"FRONT_AND_BACK", 3}, {"INVALID_FACING", 255}};
constexpr EnumEntry programTypeEntries[] = {{"VERTEX", 0}, {"FRAGMENT", 1}};
constexpr EnumEntry stencilActionEntries[] = {{"KEEP", 0}, {"ZERO", 1}, {"INCREMENT_SATURATE", 2},
    {"DECREMENT_SATURATE", 3}, {"INVERT", 4}, {"INCREMENT_WRAP", 5}, {"DECREMENT_WRAP", 6}, {"SET", 7},
    {"INVALID_STENCILACTION", 255}};
constexpr EnumEntry vertexBufferFormatEntries[] = {
    {"DISABLED", 0}, {"FLOAT_1", 16}, {"FLOAT_2", 32}, {"FLOAT_3", 48}, {"FLOAT_4", 64}, {"BYTES_4", 65}};
constexpr EnumEntry renderModeEntries[] = {{"AUTO", 0}, {"SOFTWARE", 1}, {"OPENGL", 2}, {"DIRECTX9", 3},
    {"OPENGLES2", 4}, {"LITE", 5}, {"DIRECTX10", 6}, {"DIRECTX11", 7}, {"EMPTY", 23}, {"FAIL", 24}};
constexpr EnumEntry samplerWrapEntries[] = {{"clamp", 0}, {"repeat", 1}};
constexpr EnumEntry samplerFilterEntries[] = {{"nearest", 0}, {"linear", 1}};
constexpr EnumEntry samplerMipFilterEntries[] = {{"mipnone", 0}, {"mipnearest", 1}, {"miplinear", 2}};

// N is deduced from the array, so an added entry changes the count by itself. The result points
// into the table, which lives as long as the program.
template <std::size_t N>
constexpr Enumeration of(const EnumEntry (&entries)[N])
{
    return {entries, int(N)};
}

}

// Gives a printable string even for an unknown value, so callers can stream the result unchecked.
const char* Enumeration::nameOf(std::int64_t value) const
{
    for (int i = 0; i < count; ++i)
        if (entries[i].value == value)
            return entries[i].name;
    return "?";
}

// The header's extern declarations give these constants external linkage; a namespace-scope const
// would otherwise be local to this file.
const Enumeration clearMaskFlags = of(clearMaskEntries);
const Enumeration textureFormats = of(textureFormatEntries);
const Enumeration sourceCompressedFormats = of(sourceCompressedFormatEntries);
const Enumeration compareModes = of(compareModeEntries);
const Enumeration triangleFaces = of(triangleFaceEntries);
const Enumeration programTypes = of(programTypeEntries);
const Enumeration stencilActions = of(stencilActionEntries);
const Enumeration vertexBufferFormats = of(vertexBufferFormatEntries);
const Enumeration renderModes = of(renderModeEntries);
const Enumeration samplerWraps = of(samplerWrapEntries);
const Enumeration samplerFilters = of(samplerFilterEntries);
const Enumeration samplerMipFilters = of(samplerMipFilterEntries);

}
