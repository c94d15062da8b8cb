// The Direct3D 9 vertex and index buffers.
#include "quelt3d/context3d/BuffersD3D9.h"

#include "quelt3d/context3d/IndexWidth.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quelt3d::Context3D {

namespace {

// A device buffer length, or 0 when the size does not fit one.
UINT lengthOf(std::int64_t count, std::int64_t bytesEach)
{
    // Callers take 0 as a reason to make no buffer. The cap is 2,147,483,647 bytes: 3 indices of 2
    // bytes give 6, while 600,000,000 of 4 bytes exceed it and give 0.
    const std::int64_t bytes = count * bytesEach;
    return count > 0 && bytesEach > 0 && bytes <= std::numeric_limits<UINT>::max() / 2 ? UINT(bytes) : 0;
}

// Callers pass 32-bit values widened to 64 bits, so the sum cannot overflow. An empty range at the
// very end passes: start 3, count 0, size 3.
bool within(std::int64_t start, std::int64_t count, std::int64_t size)
{
    return start >= 0 && count >= 0 && start + count <= size;
}

}

IndexBufferD3D9::IndexBufferD3D9(RenderStage& stage, IDirect3DDevice9* device, std::int32_t indexCount)
    : IndexBuffer(stage, indexCount), device_(device)
{
}

// With device_ null, deviceBuffer() cannot make a new buffer, so later uploads return false.
void IndexBufferD3D9::detach()
{
    buffer_.reset();
    device_ = nullptr;
    IndexBuffer::detach();
}

// Nothing records a failed creation, so the next call tries again. The format follows wide_, which
// changes only in widen(), together with the buffer itself.
IDirect3DIndexBuffer9* IndexBufferD3D9::deviceBuffer() const
{
    const UINT length = lengthOf(indexCount(), wide_ ? 4 : 2);
    if (!buffer_ && device_ && length)
        device_->CreateIndexBuffer(length, 0, wide_ ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED,
            buffer_.put(), nullptr);
    return buffer_.get();
}

// Asking for the device buffer also creates it, which is why store() can use buffer_ without a
// null check.
bool IndexBufferD3D9::fits(std::int32_t startOffset, std::int32_t count) const
{
    return within(startOffset, count, indexCount()) && deviceBuffer();
}

// Fills a 32-bit buffer beside the 16-bit one and swaps them last, so a failure at any step leaves
// the stored indices and wide_ as they were.
bool IndexBufferD3D9::widen()
{
    IDirect3DIndexBuffer9* narrow = deviceBuffer();
    DeviceReference<IDirect3DIndexBuffer9> wide;
    const UINT length = lengthOf(indexCount(), 4);
    void* from = nullptr;
    void* to = nullptr;
    if (!narrow || !length
        || FAILED(device_->CreateIndexBuffer(length, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, wide.put(), nullptr)))
        return false;
    if (FAILED(narrow->Lock(0, 0, &from, D3DLOCK_READONLY)))
        return false;
    if (FAILED(wide->Lock(0, 0, &to, 0))) {
        narrow->Unlock();
        return false;
    }
    const auto* source = static_cast<const std::uint16_t*>(from);
    // Copies the whole capacity, not just the range about to be uploaded, because indices from
    // earlier uploads must survive. Each value is zero-extended, so 65,535 stays 65,535.
    std::copy(source, source + indexCount(), static_cast<std::uint32_t*>(to));
    narrow->Unlock();
    wide->Unlock();
    // Move assignment swaps the two references, so the 16-bit buffer is released when the local
    // goes out of scope. Both locks must be gone by then.
    buffer_ = std::move(wide);
    wide_ = true;
    return true;
}

template <class Index>
bool IndexBufferD3D9::store(const Index* indices, std::int32_t startOffset, std::int32_t count)
{
    const UINT size = wide_ ? 4 : 2;
    void* bits = nullptr;
    // Direct3D 9 reads a lock size of 0 as the whole buffer, so an empty upload has to leave
    // before Lock.
    if (count == 0)
        return true;
    if (FAILED(buffer_->Lock(UINT(startOffset) * size, UINT(count) * size, &bits, 0)))
        return false;
    WriteIndices(indices, count, bits, wide_);
    buffer_->Unlock();
    // After the range check in fits(), a count equal to the capacity can only start at 0, so this
    // upload replaces every index. A partial upload skips the forgetting because older indices
    // remain in the buffer.
    if (count == indexCount())
        forgetIndices();
    noteIndices(indices, count);
    return true;
}

bool IndexBufferD3D9::upload16(const std::uint16_t* indices, std::int32_t startOffset, std::int32_t count)
{
    return indices && fits(startOffset, count) && store(indices, startOffset, count);
}

bool IndexBufferD3D9::upload32(const std::uint32_t* indices, std::int32_t startOffset, std::int32_t count)
{
    if (!indices || !fits(startOffset, count))
        return false;
    // Widening comes before store(), which takes its byte offsets and index size from wide_.
    if (NeedsWideIndices(indices, count) && !wide_ && !widen())
        return false;
    return store(indices, startOffset, count);
}

VertexBufferD3D9::VertexBufferD3D9(RenderStage& stage, IDirect3DDevice9* device, std::int32_t vertexCount,
    std::int32_t wordsPerVertex)
    : VertexBuffer(stage, vertexCount, wordsPerVertex), device_(device)
{
}

void VertexBufferD3D9::detach()
{
    buffer_.reset();
    device_ = nullptr;
    VertexBuffer::detach();
}

IDirect3DVertexBuffer9* VertexBufferD3D9::deviceBuffer() const
{
    // The count is widened before the multiplication; 3 vertices of 3 words make 9 words, or 36
    // bytes.
    const UINT length = lengthOf(std::int64_t(vertexCount()) * wordsPerVertex(), 4);
    if (!buffer_ && device_ && length)
        device_->CreateVertexBuffer(length, 0, 0, D3DPOOL_MANAGED, buffer_.put(), nullptr);
    return buffer_.get();
}

// Shared path of both uploads: checks the range, makes and locks the buffer, then hands `fill` the
// address of startVertex and the number of bytes to write there.
template <class Write>
bool VertexBufferD3D9::write(std::int32_t startVertex, std::int32_t count, Write fill)
{
    if (!within(startVertex, count, vertexCount()) || !deviceBuffer())
        return false;
    if (count == 0)
        return true;
    void* bits = nullptr;
    if (FAILED(buffer_->Lock(UINT(startVertex) * stride(), UINT(count) * stride(), &bits, 0)))
        return false;
    fill(static_cast<std::uint8_t*>(bits), std::size_t(count) * stride());
    buffer_->Unlock();
    return true;
}

bool VertexBufferD3D9::upload(const std::uint8_t* data, std::int32_t startVertex, std::int32_t count)
{
    return data
        && write(startVertex, count, [&](std::uint8_t* to, std::size_t bytes) { std::memcpy(to, data, bytes); });
}

bool VertexBufferD3D9::uploadDoubles(const double* data, std::int32_t startVertex, std::int32_t count)
{
    return data && write(startVertex, count, [&](std::uint8_t* to, std::size_t bytes) {
        // Each 4-byte float takes one double from the input, so 36 bytes consume 9 doubles.
        for (std::size_t i = 0; i < bytes / 4; ++i) {
            const float value = float(data[i]);
            std::memcpy(to + i * 4, &value, 4);
        }
    });
}

}
