// Cargo blocks: making, walking, releasing, and writing their items.
#include "kernel/source/transit/CargoFormat.h"

#include "kernel/source/direct_objects/DirectObjectInternals.h"
#include "kernel/source/lua_native_interface/ZtExceptions.h"
#include "kernel/source/transit/TransitExtensions.h"

#include <cstdlib>

namespace kernel::transit {

namespace {

// Lays out packed values as 8-byte-aligned items in one allocated block and finds the way through
// them again. CargoWriter appends items or, without a destination, only adds up their sizes, so
// the same calls can first measure a block and then fill it. walk steps by computed sizes and goes
// into tables; packedValueSize and releaseCargoBlock rest on it. Its sizes must agree with those
// the writer reserved, or the items that follow are misread.
size_t directObjectPayloadSize(const unsigned char* payload)
{
    const auto* objectClass = readAt<const ZtDirectObjectClass*>(payload);
    return sizeof objectClass + direct_objects::instanceSizeOf(objectClass);
}

// Calls visit(item) for the value's every item, in order; returns the value's size.
template <typename Byte, typename Visit>
size_t walk(Byte* item, Visit& visit)
{
    visit(item);
    const int32_t type = typeOf(item);
    Byte* payload = item + payloadOffset;
    switch (type) {
    case packedString:
        return stringItemSize(readAt<uint64_t>(payload));
    case packedTable: {
        size_t size = scalarItemSize;
        // Keys and values are walked alike, and the count is widened before doubling so it cannot
        // overflow. A table with one pair of number and boolean takes 16 + 16 + 16 = 48 bytes.
        for (uint64_t values = 2 * uint64_t(readAt<uint32_t>(payload)); values > 0; --values)
            size += walk(item + size, visit);
        return size;
    }
    case packedDirectObject:
        return payloadItemSize(directObjectPayloadSize(payload));
    default:
        if (type <= packedNumber)
            return scalarItemSize;
        return payloadItemSize(extensionFor(type).sizeOf(type, payload));
    }
}

}

CargoBlock* newCargoBlock(size_t size)
{
    auto* block = static_cast<CargoBlock*>(std::malloc(sizeof(CargoBlock) + size));
    if (!block)
        ZtThrowInsufficientMemory();
    block->size = size;
    block->next = nullptr;
    std::memset(block->value(), 0xAB, size);
    return block;
}

void freeCargoMemory(CargoBlock* block)
{
    std::free(block);
}

size_t packedValueSize(const unsigned char* item)
{
    auto ignore = [](const unsigned char*) {};
    return walk(item, ignore);
}

void releaseCargoBlock(CargoBlock* block, const unsigned char* from)
{
    // walk reads an item's size after this returns, so the class pointer at the start of the
    // payload must survive the unpacking.
    auto release = [from](unsigned char* item) {
        if (item >= from && typeOf(item) == packedDirectObject)
            ZtDirectObject_unpack(item + payloadOffset, nullptr);
    };
    walk(block->value(), release);
    freeCargoMemory(block);
}

void CargoWriter::string(const char* bytes, size_t length)
{
    unsigned char* item = reserve(packedString, stringItemSize(length));
    if (!item)
        return;
    writeAt<uint64_t>(item + payloadOffset, length);
    std::memcpy(item + stringOffset, bytes, length);
    // The item has room for this zero: a length of 8 takes 16 + 16 = 32 bytes, of which 25 are
    // used.
    item[stringOffset + length] = 0;
}

size_t CargoWriter::beginTable()
{
    // An offset and not a pointer, since there is no memory to point into when only counting.
    const size_t table = size_;
    reserve(packedTable, scalarItemSize);
    return table;
}

void CargoWriter::endTable(size_t table, uint32_t pairCount)
{
    if (destination_)
        writeAt(destination_ + table + payloadOffset, pairCount);
}

unsigned char* CargoWriter::payload(int32_t type, size_t payloadSize)
{
    unsigned char* item = reserve(type, payloadItemSize(payloadSize));
    return item ? item + payloadOffset : nullptr;
}

unsigned char* CargoWriter::reserve(int32_t type, size_t itemSize)
{
    unsigned char* item = destination_ ? destination_ + size_ : nullptr;
    size_ += itemSize;
    if (item)
        writeAt(item, type);
    return item;
}

}
