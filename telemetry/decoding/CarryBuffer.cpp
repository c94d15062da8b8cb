// The stream reader's carried bytes: heap memory while short, large-page regions once a value is long.
#include "telemetry/decoding/CarryBuffer.h"

#include "platform/largepages/LargePages.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace telemetry {

using platform::largePageBytes;

// Keeps bytes in heap memory below the size of one large page and in a mapped region from there
// on. The capacity alone tells which of the two is held, so it must change together with the
// pointer.
CarryBuffer::CarryBuffer(size_t capacity)
{
    grow(capacity, 0);
}

CarryBuffer::~CarryBuffer()
{
    release();
}

bool CarryBuffer::inRegion() const
{
    return capacity_ >= largePageBytes;
}

void CarryBuffer::release()
{
    if (inRegion())
        platform::unmapLargePageRegion(bytes_, capacity_);
    else
        std::free(bytes_);
}

void CarryBuffer::grow(size_t capacity, size_t kept)
{
    if (capacity <= capacity_)
        return;
    if (capacity < largePageBytes) {
        // realloc carries the old content over, so kept is not needed here. The result goes to a
        // local first because the old block remains allocated when realloc fails.
        void* grown = std::realloc(bytes_, capacity);
        if (!grown)
            throw std::bad_alloc();
        bytes_ = static_cast<uint8_t*>(grown);
        capacity_ = capacity;
        return;
    }
    // Rounds up to whole large pages: with pages of 2 MiB, a request for 3 MiB maps 4 MiB.
    const size_t regionBytes = (capacity + largePageBytes - 1) / largePageBytes * largePageBytes;
    void* region = platform::mapLargePageRegion(regionBytes);
    if (!region)
        throw std::bad_alloc();
    if (kept != 0)
        std::memcpy(region, bytes_, kept);
    // Must come after the copy and before the new capacity is stored, since release() picks the
    // way to free the old memory by the old capacity.
    release();
    bytes_ = static_cast<uint8_t*>(region);
    capacity_ = regionBytes;
}

}
