// DataInputBuffer.cpp: the ring buffer and the message reader with its rollback.
#include "telemetry/decoding/DataInputBuffer.h"

#include "telemetry/decoding/NativeNoltContext.h"
#include "telemetry/decoding/NativeObject.h"
#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/NoltMarker.h"
#include "telemetry/decoding/NoltObjectStore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace NativeNolt {

// Keeps received bytes in a ring and decodes messages from it. feed() copies bytes in and calls
// drain_ when they don't all fit; the drain is expected to call readMessage(), which frees room by
// moving readPosition_ on. Reading moves only readPosition_ and empty_, so restoring those two
// undoes a value that was cut short. Once broken_ is set, nothing here clears it.
DataInputBuffer::DataInputBuffer(NativeNoltContext* context, uint32_t capacity, std::function<void()> drain)
    : NativeObjectInput(context), ring_(std::max<uint32_t>(capacity, 1)), drain_(std::move(drain))
{
}

uint32_t DataInputBuffer::available() const
{
    // Equal positions mean either an empty or a full ring, and empty_ tells which. With capacity
    // 8, read 6 and write 2, held is -4 + 8 = 4; with both at 3 and empty_ false, it is 8.
    if (empty_)
        return 0;
    const int64_t held = int64_t{writePosition_} - readPosition_;
    return static_cast<uint32_t>(held > 0 ? held : held + capacity());
}

uint32_t DataInputBuffer::readBytes(void* destination, uint32_t n)
{
    // All or nothing: a short ring gives 0 and moves nothing.
    if (n == 0 || available() < n)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    // The bytes may wrap. With capacity 8, read position 6 and n = 5, two bytes come from the end
    // and three from the start, leaving the position at 3.
    const uint32_t first = std::min(n, capacity() - readPosition_);
    std::memcpy(out, ring_.data() + readPosition_, first);
    std::memcpy(out + first, ring_.data(), n - first);
    readPosition_ = (readPosition_ + n) % capacity();
    empty_ = readPosition_ == writePosition_;
    return n;
}

uint32_t DataInputBuffer::append(const uint8_t* bytes, uint32_t length)
{
    const uint32_t count = std::min(length, freeSpace());
    if (count == 0)
        return 0;
    const uint32_t first = std::min(count, capacity() - writePosition_);
    std::memcpy(ring_.data() + writePosition_, bytes, first);
    std::memcpy(ring_.data(), bytes + first, count - first);
    writePosition_ = (writePosition_ + count) % capacity();
    empty_ = false;
    return count;
}

void DataInputBuffer::feed(const uint8_t* bytes, uint32_t length)
{
    uint32_t placed = append(bytes, length);
    while (placed < length && !broken_) {
        if (drain_)
            drain_();
        // The drain freed nothing and the ring did not grow, so looping on would never end.
        if (freeSpace() == 0) {
            broken_ = true;
            return;
        }
        placed += append(bytes + placed, length - placed);
    }
}

void DataInputBuffer::growRing()
{
    // Doubling must not pass kMaximumCapacity, so a ring above 32 MiB breaks the buffer instead.
    if (capacity() > kMaximumCapacity / 2) {
        broken_ = true;
        return;
    }
    std::vector<uint8_t> grown(size_t{capacity()} * 2);
    const uint32_t held = available();
    // Reading the bytes out also unwraps them, so they start at 0 in the new ring.
    readBytes(grown.data(), held);
    ring_.swap(grown);
    readPosition_ = 0;
    writePosition_ = held;
    empty_ = held == 0;
}

bool DataInputBuffer::readOneValue(RCRef<NativeObject>& message)
{
    // Allocation failures and impossible lengths become a status here, which readMessage() turns
    // into broken_.
    try {
        if (peekMarker() == static_cast<uint8_t>(telemetry::NoltMarker::object))
            return readObject(message);
        return skipValue();
    } catch (const std::bad_alloc&) {
        setStatus(outOfMemory);
    } catch (const std::length_error&) {
        setStatus(badData);
    }
    return false;
}

bool DataInputBuffer::readMessage(RCRef<NativeObject>& message)
{
    NoltObjectStore& store = *context()->objectStore;
    message.reset();
    bool consumed = false;
    bool gotObject = false;
    for (;;) {
        store.clearObjects();
        store.mark();
        const uint32_t savedRead = readPosition_;
        const bool savedEmpty = empty_;
        // Tested after the clear and mark, so the pass that follows an object leaves the store
        // cleared and marked before returning. Values that aren't objects are skipped and the loop
        // goes on.
        if (broken_ || gotObject)
            break;
        RCRef<NativeObject> object;
        const bool read = readOneValue(object);
        if (status() == badData || status() == outOfMemory)
            broken_ = true;
        if (read && good()) {
            consumed = true;
            if (object) {
                message = std::move(object);
                gotObject = true;
            }
            continue;
        }
        // The partly read object is let go before the store rolls back.
        object.reset();
        store.rollback();
        readPosition_ = savedRead;
        empty_ = savedEmpty;
        dropMarker();
        break;
    }
    if (!broken_) {
        // A single unfinished value fills the whole ring. Without growth no further byte could
        // arrive to complete it.
        if (!consumed && freeSpace() == 0)
            growRing();
        resetStatus();
    }
    return gotObject;
}

}
