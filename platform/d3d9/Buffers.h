// Vertex and index buffers: plain bytes locked by range, and vertex declarations.
#pragma once

#include "platform/d3d9/DeviceObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace d3d9sw {

// The bytes of a buffer and its lock; a lock of size 0 covers everything from the offset.
class BufferBytes {
public:
    HRESULT allocate(UINT length);
    HRESULT lock(UINT offset, UINT size, void** data);
    HRESULT unlock();
    const std::uint8_t* bytes() const { return bytes_.get(); }
    UINT length() const { return length_; }

private:
    struct Free {
        void operator()(std::uint8_t* bits) const;
    };

    std::unique_ptr<std::uint8_t, Free> bytes_;
    UINT length_ = 0;
    bool locked_ = false;
};

// A vertex or index buffer: its description and its bytes.
template <class Interface, class Desc>
class Buffer final : public ComObject<Interface> {
public:
    Buffer(Device& device, const Desc& desc);
    HRESULT allocate() { return bytes_.allocate(desc_.Size); }

    D3DRESOURCETYPE GetType() override { return desc_.Type; }
    HRESULT GetDesc(Desc* pDesc) override;
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;

    DeviceObject& bindingOwner() { return *this; }
    const Desc& desc() const { return desc_; }
    const BufferBytes& bytes() const { return bytes_; }

private:
    Desc desc_;
    BufferBytes bytes_;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;
extern template class Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
extern template class Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

class VertexDeclaration final : public ComObject<IDirect3DVertexDeclaration9> {
public:
    VertexDeclaration(Device& device, std::vector<D3DVERTEXELEMENT9> elements);

    HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override;

    DeviceObject& bindingOwner() { return *this; }
    // The elements without the end marker.
    const std::vector<D3DVERTEXELEMENT9>& elements() const { return elements_; }

private:
    std::vector<D3DVERTEXELEMENT9> elements_;
};

// The elements up to the end marker; false when a declaration is unterminated within the longest
// allowed, or names a stream, type or usage the device does not know.
bool readDeclaration(const D3DVERTEXELEMENT9* elements, UINT maxStreams, std::vector<D3DVERTEXELEMENT9>& out);

}
