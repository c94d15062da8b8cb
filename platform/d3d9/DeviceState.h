// Everything set into the device that a draw reads: render, sampler and stage states, bindings, constants.
#pragma once

#include "platform/d3d9/Buffers.h"
#include "platform/d3d9/DeviceCaps.h"
#include "platform/d3d9/Shaders.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/Textures.h"

#include <array>
#include <vector>

namespace d3d9sw {

// Holds the single block of state that the setters write and a draw reads. Plain values sit in
// tables indexed by enum value, while resources sit in Bound slots that keep them alive after the
// caller has released them.
constexpr UINT kRenderStates = 256;
// Sampler state types start at 1, so slot 0 goes unused and types 1 to 13 fit.
constexpr UINT kSamplerStates = 14;
constexpr UINT kTextureStageStates = 33;

struct StreamSource {
    Bound<VertexBuffer> buffer;
    UINT offset = 0;
    UINT stride = 0;
};

// Bound cannot be copied, so neither can this struct.
struct DeviceState {
    DeviceState();

    std::array<DWORD, kRenderStates> renderStates;
    std::array<std::array<DWORD, kSamplerStates>, kSamplers> samplerStates;
    std::array<std::array<DWORD, kTextureStageStates>, kTextureStages> textureStageStates;
    std::array<Bound<TextureResource>, kSamplers> textures;
    std::array<StreamSource, kMaxStreams> streams;
    Bound<IndexBuffer> indices;
    Bound<VertexDeclaration> declaration;
    Bound<VertexShader> vertexShader;
    Bound<PixelShader> pixelShader;
    Bound<Surface> renderTarget;
    Bound<Surface> depthStencil;
    // All zero until a render target is set, which sizes it and the scissor rectangle.
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    bool inScene = false;
    std::vector<float> vertexConstants;  // kVertexConstants vectors of four
    std::vector<float> pixelConstants;   // kPixelConstants vectors of four
};

}
