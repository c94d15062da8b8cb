// The Direct3D 9 vertex and index buffers, with their device buffers made on first need.
#pragma once

#include "quelt3d/context3d/DeviceReference.h"
#include "quelt3d/context3d/Resources.h"

#include "platform/d3d9/D3D9.h"

namespace quelt3d::Context3D {

// Holds 16-bit indices until an upload carries one above 65,535; from then on 32-bit indices, the ones
// already stored widened.
class IndexBufferD3D9 final : public IndexBuffer {
public:
    IndexBufferD3D9(RenderStage& stage, IDirect3DDevice9* device, std::int32_t indexCount);

    void detach() override;
    bool upload16(const std::uint16_t* indices, std::int32_t startOffset, std::int32_t count) override;
    bool upload32(const std::uint32_t* indices, std::int32_t startOffset, std::int32_t count) override;
    bool hasDeviceBuffer() const override { return deviceBuffer() != nullptr; }

    // The device buffer, made on first need; null when it cannot be made.
    IDirect3DIndexBuffer9* deviceBuffer() const;
    bool holds32BitIndices() const { return wide_; }

private:
    bool fits(std::int32_t startOffset, std::int32_t count) const;
    bool widen();
    template <class Index>
    bool store(const Index* indices, std::int32_t startOffset, std::int32_t count);

    IDirect3DDevice9* device_;
    mutable DeviceReference<IDirect3DIndexBuffer9> buffer_;
    bool wide_ = false;
};

class VertexBufferD3D9 final : public VertexBuffer {
public:
    VertexBufferD3D9(RenderStage& stage, IDirect3DDevice9* device, std::int32_t vertexCount,
        std::int32_t wordsPerVertex);

    void detach() override;
    // `data` holds vertexCount vertices of wordsPerVertex 32-bit words.
    bool upload(const std::uint8_t* data, std::int32_t startVertex, std::int32_t vertexCount) override;
    // `data` holds vertexCount vertices of wordsPerVertex values, stored as floats.
    bool uploadDoubles(const double* data, std::int32_t startVertex, std::int32_t vertexCount) override;
    bool hasDeviceBuffer() const override { return deviceBuffer() != nullptr; }

    IDirect3DVertexBuffer9* deviceBuffer() const;
    UINT stride() const { return UINT(wordsPerVertex()) * 4; }

private:
    template <class Write>
    bool write(std::int32_t startVertex, std::int32_t vertexCount, Write fill);

    IDirect3DDevice9* device_;
    mutable DeviceReference<IDirect3DVertexBuffer9> buffer_;
};

}
