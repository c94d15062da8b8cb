// The complete pipeline state of a context, as the render stage keeps it between calls.
#pragma once

#include "quelt3d/context3d/ResourceRef.h"
#include "quelt3d/context3d/Resources.h"

#include <cstdint>

namespace quelt3d::Context3D {

enum PendingOperation : std::uint8_t { pendingDraw = 0, pendingClear = 1 };

// Cleared-buffer bits, as in the clear mask.
enum ClearedBits : std::uint8_t { clearedColor = 1, clearedDepth = 2, clearedStencil = 4 };

// Sampler words hold the program's sampler operand: LOD bias in byte 2, read mode and dimension in
// byte 5, special flags and wrapping in byte 6, mip filter and filter in byte 7.
namespace samplerWord {
constexpr int lodBiasShift = 16;
constexpr int declarationShift = 40;  // low nibble read mode, high nibble dimension
constexpr int wrapShift = 52;
constexpr int mipFilterShift = 56;
constexpr int filterShift = 60;
constexpr std::uint64_t overridableFlag = std::uint64_t{4} << 48;  // setSamplerStateAt overrides the program
constexpr std::uint64_t settingsMask = (std::uint64_t{0xf} << wrapShift) | (std::uint64_t{0xff} << mipFilterShift);
}

struct ActiveTarget {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool depthAndStencil = false;
    float scale = 0;
};

struct RenderTextureSlot {
    ResourceRef<BaseTexture> texture;
    std::uint32_t surfaceSelector = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool depthAndStencil = false;
    std::uint8_t flag = 0;
    float scale = 0;
};

struct BackBuffer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t depthAndStencil = 0;
    std::uint8_t antiAlias = 0;
    float scale = 0;
};

struct VertexStream {
    std::int64_t byteOffset = 0;
    ResourceRef<VertexBuffer> buffer;
    std::int32_t format = 0;
};

struct StencilRecord {
    std::int32_t compareMode = 0;
    std::int32_t actionOnDepthFail = 0;
    std::int32_t actionOnDepthPassStencilFail = 0;
    std::int32_t actionOnBothPass = 0;
};

struct StateBlock {
    static constexpr int samplers = 8;
    static constexpr int streams = 8;
    static constexpr int fragmentRegisters = 28;
    static constexpr int vertexRegisters = 128;

    std::uint8_t pendingOperation = pendingDraw;
    ResourceRef<IndexBuffer> indexBuffer;
    std::int32_t firstIndex = 0;
    std::int32_t triangleCount = 0;

    float clearRed = 0, clearGreen = 0, clearBlue = 0, clearAlpha = 0, clearDepth = 0;
    std::uint8_t clearStencil = 0;
    std::uint8_t clearMask = 0;

    ActiveTarget target;
    RenderTextureSlot renderTexture;
    BackBuffer backBuffer;
    std::int32_t scissorX = 0, scissorY = 0, scissorWidth = 0, scissorHeight = 0;

    ResourceRef<BaseTexture> textures[samplers];
    std::uint64_t samplerWords[samplers] = {};
    VertexStream vertexStreams[streams];
    ResourceRef<Program> program;

    std::int32_t blendSource = 1;
    std::int32_t blendDestination = 0;
    std::uint8_t writeMask = 31;  // red 1, green 2, blue 4, alpha 8, depth 16
    std::int32_t depthCompareMode = 2;
    std::int32_t culledFace = 0;
    std::uint32_t stencilReference = 0;
    std::uint32_t stencilWriteMask = 255;
    std::uint32_t stencilReadMask = 255;
    StencilRecord backStencil;   // record A
    StencilRecord frontStencil;  // record B

    float fragmentConstants[fragmentRegisters][4] = {};
    float vertexConstants[vertexRegisters][4] = {};
};

}
