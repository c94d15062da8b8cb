// Array indexed by name id that grows to any index, filling new storage with a default byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace telemetry {

// Keeps trivially copyable elements in one malloc block that it owns and enlarges whenever an
// index beyond it is used. Elements from length up to capacity hold the fill byte, so extending
// the length needs no write; growing, copying and clearing all preserve this. Growth moves the
// block, so references and iterators obtained earlier become invalid.
template <typename Element>
class GrowableArray {
    static_assert(std::is_trivially_copyable_v<Element>, "storage is filled and copied bytewise");

public:
    // A first capacity of 0 is raised to 1 because grow divides by it.
    GrowableArray(uint8_t fillByte, uint32_t firstCapacity)
        : fill(fillByte), growthStep(std::max(firstCapacity, 1u))
    {
    }
    ~GrowableArray() { std::free(storage); }

    GrowableArray(const GrowableArray& other)
        : fill(other.fill), growthStep(other.growthStep), capacity(other.capacity), length(other.length)
    {
        if (other.storage) {
            storage = allocate(capacity);
            std::memcpy(static_cast<void*>(storage), other.storage, sizeof(Element) * capacity);
        }
    }
    GrowableArray& operator=(const GrowableArray&) = delete;

    void ensureIndex(uint32_t i)
    {
        if (i < length)
            return;
        // The length would be i + 1, which wraps to 0 for this index.
        if (i == UINT32_MAX)
            throw std::length_error("GrowableArray index out of range");
        if (i >= capacity)
            grow(i);
        length = i + 1;
    }

    // Even a read extends the array: using index 9 on an empty one makes size() 10.
    Element& operator[](uint32_t i)
    {
        ensureIndex(i);
        return storage[i];
    }

    void clear()
    {
        // Resets the whole capacity, not just the length, so that elements reached again later
        // read as untouched.
        if (storage)
            std::memset(static_cast<void*>(storage), fill, sizeof(Element) * capacity);
        length = 0;
    }

    // The valid elements, [0, size()).
    Element* begin() { return storage; }
    Element* end() { return storage + length; }
    const Element* begin() const { return storage; }
    const Element* end() const { return storage + length; }

    uint32_t size() const { return length; }
    uint32_t allocated() const { return capacity; }
    uint64_t memoryUse() const { return uint64_t(capacity) * sizeof(Element); }

private:
    static Element* allocate(uint64_t count)
    {
        void* block = std::malloc(count * sizeof(Element));
        if (!block)
            throw std::bad_alloc();
        return static_cast<Element*>(block);
    }

    void grow(uint32_t i)
    {
        const uint64_t base = capacity == 0 ? growthStep : 2 * uint64_t(capacity);
        // Rounds up to a multiple of base that covers i: a step of 16 and index 100 give 16 * 7 =
        // 112, and index 112 then doubles that to 224. The cap keeps the result within the 32-bit
        // capacity.
        const uint64_t wanted = std::min<uint64_t>(base * (i / base + 1), UINT32_MAX);
        Element* grown = allocate(wanted);
        const uint64_t kept = sizeof(Element) * capacity;
        if (storage)
            std::memcpy(static_cast<void*>(grown), storage, kept);
        std::memset(reinterpret_cast<unsigned char*>(grown) + kept, fill, sizeof(Element) * wanted - kept);
        // The old block is released only after the new one is ready, so a failed allocation leaves
        // the array as it was.
        std::free(storage);
        storage = grown;
        capacity = uint32_t(wanted);
    }

    uint32_t fill;
    uint32_t growthStep;
    uint32_t capacity = 0;
    Element* storage = nullptr;
    uint32_t length = 0;
};

}
