// Quelt3D values translated into Direct3D 9 values.
#include "quelt3d/context3d/D3D9Mappings.h"


namespace quelt3d::Context3D {

namespace {

// Translates Quelt3D numbers into Direct3D 9 values without keeping any state. Where the numbers
// run from 0 upwards, the number is the index into a constant table, so the order of the entries
// is the mapping and must not change. Target sizes and vertex formats use a switch instead. An
// unknown number yields a fallback rather than an error. The index is 64-bit so that negative and
// large unsigned numbers both fail the range test.
template <class Value, std::size_t N>
Value lookUp(const Value (&table)[N], std::int64_t index, Value fallback)
{
    return index >= 0 && index < std::int64_t(N) ? table[index] : fallback;
}

// Several numbers share a device format, so the mapping cannot be reversed: 1 and 11 give
// A8R8G8B8, 6 and 12 give DXT1, and 8 and 13 to 15 give DXT5.
constexpr D3DFORMAT textureFormats[] = {D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, D3DFMT_A16B16G16R16F, D3DFMT_G32R32F,
    D3DFMT_A32B32G32R32F, D3DFMT_R32F, D3DFMT_DXT1, D3DFMT_G16R16F, D3DFMT_DXT5, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4,
    D3DFMT_A8R8G8B8, D3DFMT_DXT1, D3DFMT_DXT5, D3DFMT_DXT5, D3DFMT_DXT5};

constexpr D3DBLEND blendFactors[] = {D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLEND_SRCCOLOR, D3DBLEND_SRCALPHA,
    D3DBLEND_INVSRCALPHA, D3DBLEND_INVSRCCOLOR, D3DBLEND_DESTCOLOR, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA,
    D3DBLEND_INVDESTCOLOR};

constexpr D3DCMPFUNC compareFunctions[] = {D3DCMP_ALWAYS, D3DCMP_NEVER, D3DCMP_LESS, D3DCMP_LESSEQUAL, D3DCMP_EQUAL,
    D3DCMP_GREATEREQUAL, D3DCMP_GREATER, D3DCMP_NOTEQUAL};

// The SAT operations stop at the ends of the stencil range, while plain INCR and DECR wrap around.
constexpr D3DSTENCILOP stencilOperations[] = {D3DSTENCILOP_KEEP, D3DSTENCILOP_ZERO, D3DSTENCILOP_INCRSAT,
    D3DSTENCILOP_DECRSAT, D3DSTENCILOP_INVERT, D3DSTENCILOP_INCR, D3DSTENCILOP_DECR, D3DSTENCILOP_REPLACE};

constexpr D3DCULL cullModes[] = {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW, D3DCULL_NONE};

constexpr D3DTEXTUREFILTERTYPE mipFilters[] = {D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR};

}

D3DFORMAT deviceTextureFormat(std::int32_t format) { return lookUp(textureFormats, format, D3DFMT_UNKNOWN); }

std::uint32_t targetBytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return 4;
    case D3DFMT_R32F: return 4;
    case D3DFMT_G16R16F: return 4;
    case D3DFMT_A16B16G16R16F: return 8;
    case D3DFMT_G32R32F: return 8;
    case D3DFMT_A32B32G32R32F: return 16;
    default: return 0;
    }
}

// The fallback is not entry 0: factor 10 or -1 gives ONE, while 0 gives ZERO.
D3DBLEND deviceBlendFactor(std::int32_t factor) { return lookUp(blendFactors, factor, D3DBLEND_ONE); }

D3DCMPFUNC deviceCompareFunction(std::int32_t mode) { return lookUp(compareFunctions, mode, D3DCMP_ALWAYS); }

D3DSTENCILOP deviceStencilOperation(std::int32_t action)
{
    return lookUp(stencilOperations, action, D3DSTENCILOP_KEEP);
}

D3DCULL deviceCullMode(std::int32_t face) { return lookUp(cullModes, face, D3DCULL_NONE); }

D3DTEXTUREFILTERTYPE deviceMipFilter(std::uint32_t mipFilter)
{
    return lookUp(mipFilters, mipFilter, D3DTEXF_NONE);
}

D3DDECLTYPE deviceDeclarationType(std::int32_t format)
{
    // Float formats are 16 times their component count, so 48 means three floats; 65 breaks that
    // pattern and needs its own case.
    switch (format) {
    case 16: return D3DDECLTYPE_FLOAT1;
    case 32: return D3DDECLTYPE_FLOAT2;
    case 48: return D3DDECLTYPE_FLOAT3;
    case 64: return D3DDECLTYPE_FLOAT4;
    case 65: return D3DDECLTYPE_UBYTE4N;
    default: return D3DDECLTYPE_UNUSED;
    }
}

}
