// Vertex and index buffers: plain bytes locked by range, and vertex declarations.
#include "platform/d3d9/Buffers.h"

#include "platform/d3d9/Device.h"
#include "platform/d3d9/Image.h"

#include <algorithm>

namespace d3d9sw {

// Keeps the bytes of vertex and index buffers, hands out pointers into them under one lock at a
// time, and copies vertex declarations in and out. Buffer logs Lock and Unlock on its device and
// leaves the checks to BufferBytes. allocate has to succeed before a lock can: until then the
// length is 0 and any offset is refused. The bytes are released with std::free, so they must come
// from the malloc family.
void BufferBytes::Free::operator()(std::uint8_t* bits) const { std::free(bits); }

HRESULT BufferBytes::allocate(UINT length)
{
    bytes_.reset(allocateZeroed(length));
    if (!bytes_)
        return E_OUTOFMEMORY;
    length_ = length;
    return D3D_OK;
}

HRESULT BufferBytes::lock(UINT offset, UINT size, void** data)
{
    // The sum is taken in 64 bits, since offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in
    // 32. For length 100, offset 40 and size 0, the end is 40 + 60 = 100. std::min keeps the
    // subtraction from wrapping when the offset is past the end.
    const std::uint64_t end = std::uint64_t(offset) + (size ? size : length_ - std::min(offset, length_));
    if (!data || locked_ || offset >= length_ || end > length_)
        return D3DERR_INVALIDCALL;
    locked_ = true;
    *data = bytes_.get() + offset;
    return D3D_OK;
}

HRESULT BufferBytes::unlock()
{
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

template <class Interface, class Desc>
Buffer<Interface, Desc>::Buffer(Device& device, const Desc& desc) : ComObject<Interface>(device, true), desc_(desc)
{
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::GetDesc(Desc* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = desc_;
    return D3D_OK;
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    // Logged before the checks, so refused locks appear in the log too.
    this->device().logCall("Lock", this, OffsetToLock, SizeToLock, Flags);
    return bytes_.lock(OffsetToLock, SizeToLock, ppbData);
}

template <class Interface, class Desc>
HRESULT Buffer<Interface, Desc>::Unlock()
{
    this->device().logCall("Unlock", this);
    return bytes_.unlock();
}

// The member templates are defined in this file alone, so another interface needs its own line
// here.
template class Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

VertexDeclaration::VertexDeclaration(Device& device, std::vector<D3DVERTEXELEMENT9> elements)
    : ComObject(device, true), elements_(std::move(elements))
{
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements)
{
    if (!pNumElements)
        return D3DERR_INVALIDCALL;
    *pNumElements = UINT(elements_.size() + 1);
    // A caller may pass null to learn the count first; the array must then hold that many
    // elements, end marker included.
    if (pElement) {
        std::copy(elements_.begin(), elements_.end(), pElement);
        pElement[elements_.size()] = D3DDECL_END();
    }
    return D3D_OK;
}

bool readDeclaration(const D3DVERTEXELEMENT9* elements, UINT maxStreams, std::vector<D3DVERTEXELEMENT9>& out)
{
    if (!elements)
        return false;
    // One more than the longest declaration, to leave room for the end marker.
    for (UINT i = 0; i < MAXD3DDECLLENGTH + 1; ++i) {
        const D3DVERTEXELEMENT9& element = elements[i];
        // Tested before the stream range, which would otherwise refuse the marker's 0xFF.
        if (element.Stream == 0xFF)
            return element.Type == D3DDECLTYPE_UNUSED;
        if (element.Stream >= maxStreams || element.Type >= D3DDECLTYPE_UNUSED ||
            element.Method != D3DDECLMETHOD_DEFAULT || element.Usage > D3DDECLUSAGE_SAMPLE)
            return false;
        // Elements are appended and stay after a later refusal, so the result counts only when
        // true is returned.
        out.push_back(element);
    }
    return false;
}

}
