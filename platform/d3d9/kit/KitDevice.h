// The kit's device: makes the kit's objects and takes the pipeline state of the software render stage.
#pragma once

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/kit/Apex.h"
#include "platform/d3d9/kit/KitObjects.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sw {

class Device {
public:
    // A device on the software adapter; null when none can be made.
    static std::unique_ptr<Device> create();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Constant registers the device holds.
    static std::uint32_t vertexConstantRegisters();
    static std::uint32_t pixelConstantRegisters();

    // Each answers null when the device refuses. A texture made as a render target lives in the device's own
    // memory; any other in the managed pool.
    std::unique_ptr<Texture> createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
        D3DFORMAT format, bool renderTarget);
    std::unique_ptr<CubeTexture> createCubeTexture(std::uint32_t size, std::uint32_t levels, D3DFORMAT format,
        bool renderTarget);
    std::unique_ptr<VertexBuffer> createVertexBuffer(std::uint32_t bytes);
    std::unique_ptr<IndexBuffer> createIndexBuffer(std::uint32_t count, bool wide);
    std::unique_ptr<VertexDeclaration> createDeclaration(const APEX::Element* elements, std::size_t count);
    std::unique_ptr<VertexShader> createVertexShader(const std::uint32_t* tokens);
    std::unique_ptr<PixelShader> createPixelShader(const std::uint32_t* tokens);
    // `samples` from 0 (none) to 8; the depth and stencil surface, when asked for, is D24S8.
    std::unique_ptr<RenderTarget> createRenderTarget(std::int32_t width, std::int32_t height, std::int32_t samples,
        D3DFORMAT format, bool depthStencil);

    // Sets the colour surface and the depth and stencil surface, or none when the target has none.
    bool setRenderTarget(const RenderTarget& target);
    void beginScene();
    void setViewport(std::int32_t width, std::int32_t height);
    // Null switches the scissor test off.
    void setScissor(const RECT* rectangle);
    void setRenderState(D3DRENDERSTATETYPE state, DWORD value);
    void setTextureStage(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
    void setTexture(std::uint32_t stage, const BaseTexture* texture);
    void setSampler(std::uint32_t stage, const APEX::Sampler& sampler);
    void setStream(std::uint32_t index, const VertexBuffer* buffer, std::uint32_t stride);
    void setDeclaration(const VertexDeclaration& declaration);
    void setIndices(const IndexBuffer& indices);
    void setVertexConstants(std::uint32_t first, const float* values, std::uint32_t count);
    void setPixelConstants(std::uint32_t first, const float* values, std::uint32_t count);
    bool setVertexShader(const VertexShader* shader);
    bool setPixelShader(const PixelShader* shader);
    bool clear(DWORD flags, D3DCOLOR colour, float depth, DWORD stencil);
    // An indexed triangle list over vertices 0 to vertexCount - 1.
    bool drawTriangles(std::uint32_t vertexCount, std::uint32_t firstIndex, std::uint32_t triangles);

private:
    Device(Held<IDirect3D9> direct3d, Held<IDirect3DDevice9> device);

    Held<IDirect3D9> direct3d_;
    Held<IDirect3DDevice9> device_;
};

}
