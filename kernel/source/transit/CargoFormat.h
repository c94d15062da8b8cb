// The cargo block: one packed value behind a 16-byte header. Every item starts on an 8-byte
// boundary with its 32-bit type; its payload starts at offset 8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kernel::transit {

enum PackedType : int32_t {
    packedNone = -1,  // read as nil
    packedNil = 0,
    packedBoolean = 1,
    packedLightUserdata = 2,
    packedNumber = 3,
    packedString = 4,  // 64-bit length, then the bytes from offset 16 and a zero
    packedTable = 5,   // 32-bit pair count; the pairs follow as key, value, key, value...
    packedDirectObject = 7,
};

// Tables may nest this deep, the outermost one counted.
constexpr size_t deepestNesting = 200;

constexpr size_t payloadOffset = 8;
constexpr size_t scalarItemSize = 16;
constexpr size_t stringOffset = 16;

constexpr size_t roundUp8(size_t size)
{
    return (size + 7) & ~size_t(7);
}

constexpr size_t stringItemSize(size_t length)
{
    return stringOffset + roundUp8(length + 1);
}

// Direct objects and extension values: the payload rounded up.
constexpr size_t payloadItemSize(size_t payloadSize)
{
    return payloadOffset + roundUp8(payloadSize);
}

template <typename Value>
Value readAt(const unsigned char* at)
{
    Value value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename Value>
void writeAt(unsigned char* at, Value value)
{
    std::memcpy(at, &value, sizeof value);
}

inline int32_t typeOf(const unsigned char* item)
{
    return readAt<int32_t>(item);
}

struct CargoBlock {
    uint64_t size;  // bytes of the packed value
    CargoBlock* next;

    unsigned char* value() { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* value() const { return reinterpret_cast<const unsigned char*>(this + 1); }
};
static_assert(sizeof(CargoBlock) == 16, "the packed value starts 16 bytes into its block");

// A block for a value of that size, its bytes filled with 0xAB.
CargoBlock* newCargoBlock(size_t size);
void freeCargoMemory(CargoBlock* block);
// The size of the packed value at the item, its table contents included.
size_t packedValueSize(const unsigned char* item);
// Releases what the direct objects at or after `from` hold (all of them by default), then frees
// the block.
void releaseCargoBlock(CargoBlock* block, const unsigned char* from = nullptr);

// Writes items one after another, or with a null destination only counts their bytes.
class CargoWriter {
public:
    explicit CargoWriter(unsigned char* destination) : destination_(destination) {}

    size_t size() const { return size_; }

    template <typename Payload>
    void scalar(int32_t type, Payload payload)
    {
        if (unsigned char* item = reserve(type, scalarItemSize))
            writeAt(item + payloadOffset, payload);
    }
    void string(const char* bytes, size_t length);
    // A table item whose pair count endTable fills in once its pairs are written.
    size_t beginTable();
    void endTable(size_t table, uint32_t pairCount);
    // An item of a payload the caller writes; null when only counting.
    unsigned char* payload(int32_t type, size_t payloadSize);

private:
    unsigned char* reserve(int32_t type, size_t itemSize);

    unsigned char* destination_;
    size_t size_ = 0;
};

}
