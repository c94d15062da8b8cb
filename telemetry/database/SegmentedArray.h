// Block-wise array whose elements never move: indices and references stay valid while it grows.
#pragma once

#include "telemetry/database/BlockSource.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace telemetry {

template <typename Element, unsigned BlockBits>
class SegmentedArray {
    static_assert(std::is_trivially_copyable_v<Element>, "elements are copied and zeroed bytewise");
    static_assert(BlockBits >= 1 && BlockBits < 32, "indices are 32-bit");

public:
    static constexpr uint32_t blockSize = uint32_t(1) << BlockBits;
    static constexpr uint32_t blockMask = blockSize - 1;
    // Keeps the highest index below 0xFFFFFFFF, which callers use as "none".
    static constexpr uint32_t maxBlocks = (uint32_t(1) << (32 - BlockBits)) - 1;

    SegmentedArray() = default;

    // Deep copy of the elements in use: the copy owns blocks of its own.
    SegmentedArray(const SegmentedArray& other) : fill(other.fill), lastRoom(other.lastRoom)
    {
        blocks.reserve(other.blocks.size());
        for (size_t i = 0; i < other.blocks.size(); ++i) {
            if (other.blocks[i] == sentinelBlock()) {
                blocks.push_back(sentinelBlock());
                continue;
            }
            Element* block = allocateBlock();
            // Every block but the last counts whole, the slots a reserve left behind included.
            const uint32_t used = i + 1 == other.blocks.size() ? fill[i] : blockSize;
            std::memcpy(static_cast<void*>(block), other.blocks[i], sizeof(Element) * used);
            blocks.push_back(block);
        }
    }

    SegmentedArray(SegmentedArray&& other) noexcept
        : blocks(std::move(other.blocks)), fill(std::move(other.fill)), source(std::move(other.source)),
          lastRoom(other.lastRoom), borrowed(other.borrowed)
    {
        other.blocks.clear();
        other.fill.clear();
    }

    SegmentedArray& operator=(SegmentedArray other) noexcept
    {
        std::swap(blocks, other.blocks);
        std::swap(fill, other.fill);
        std::swap(source, other.source);
        std::swap(lastRoom, other.lastRoom);
        std::swap(borrowed, other.borrowed);
        return *this;
    }

    // Shallow copy sharing this array's blocks; it never frees them, so it must not outlive them.
    SegmentedArray borrow() const
    {
        SegmentedArray copy;
        copy.blocks = blocks;
        copy.fill = fill;
        copy.lastRoom = lastRoom;
        copy.borrowed = true;
        return copy;
    }

    // Element 0, every bit set, in a first block that is only allocated when a second element comes: stores
    // that stay empty cost no memory. It counts as a block.
    void reset()
    {
        clear();
        blocks.push_back(sentinelBlock());
        fill.push_back(1);
        lastRoom = 1;
    }

    void clear()
    {
        source.releaseAll();
        blocks.clear();
        fill.clear();
        lastRoom = 0;
        borrowed = false;
    }

    void addBlock()
    {
        if (isSentinelOnly()) {
            Element* block = allocateBlock();
            std::memcpy(static_cast<void*>(block), sentinelBlock(), sizeof(Element));
            blocks[0] = block;
            lastRoom = blockSize;
            return;
        }
        if (blocks.size() >= maxBlocks)
            throw UnparsableTelemetryData("a store exceeded " + std::to_string(maxBlocks) + " blocks of "
                                          + std::to_string(blockSize) + " elements");
        blocks.reserve(blocks.size() + 1);
        fill.reserve(fill.size() + 1);
        blocks.push_back(allocateBlock());
        fill.push_back(0);
        lastRoom = blockSize;
    }

    // A zeroed element.
    Element& append()
    {
        if (fill.empty() || fill.back() == lastRoom)
            addBlock();
        Element& element = blocks.back()[fill.back()++];
        std::memset(static_cast<void*>(&element), 0, sizeof(Element));
        return element;
    }

    // Index of n consecutive new zeroed elements inside one block.
    uint32_t reserve(uint32_t n)
    {
        if (n > blockSize)
            throw UnparsableTelemetryData("an entry of " + std::to_string(n)
                                          + " elements exceeds a block of " + std::to_string(blockSize));
        if (isSentinelOnly())
            addBlock();
        if (blocks.empty() || fill.back() + n > blockSize) {
            // The slots left behind still count as elements: zeroed like every other.
            if (!blocks.empty())
                std::memset(static_cast<void*>(blocks.back() + fill.back()), 0,
                            sizeof(Element) * (blockSize - fill.back()));
            addBlock();
        }
        const uint32_t index = lastBlockBase() + fill.back();
        std::memset(static_cast<void*>(blocks.back() + fill.back()), 0, sizeof(Element) * n);
        fill.back() += n;
        return index;
    }

    Element& at(uint32_t i) { return blocks[i >> BlockBits][i & blockMask]; }
    const Element& at(uint32_t i) const { return blocks[i >> BlockBits][i & blockMask]; }

    uint32_t size() const { return blocks.empty() ? 0 : lastBlockBase() + fill.back(); }
    uint32_t blockCount() const { return uint32_t(blocks.size()); }
    bool isBorrowed() const { return borrowed; }

private:
    struct SentinelBytes {
        alignas(Element) unsigned char bytes[sizeof(Element)];
    };

    static constexpr SentinelBytes allOnes()
    {
        SentinelBytes sentinel{};
        for (unsigned char& byte : sentinel.bytes)
            byte = 0xFF;
        return sentinel;
    }

    // The all-ones element 0 that every reset store shares until its first block is allocated. It lies in
    // read-only memory: element 0 is never written.
    static Element* sentinelBlock()
    {
        static constexpr SentinelBytes sentinel = allOnes();
        return const_cast<Element*>(reinterpret_cast<const Element*>(sentinel.bytes));
    }

    bool isSentinelOnly() const { return lastRoom == 1; }

    Element* allocateBlock() { return static_cast<Element*>(source.allocate()); }

    uint32_t lastBlockBase() const { return uint32_t(blocks.size() - 1) << BlockBits; }

    std::vector<Element*> blocks;
    std::vector<uint32_t> fill;
    // Owns the blocks; a borrowed array's source is empty, so releasing it leaves the lender's blocks be.
    BlockSource source{sizeof(Element) * blockSize};
    // Slots of the last block: blockSize, or 1 while that block is the shared sentinel.
    uint32_t lastRoom = 0;
    bool borrowed = false;
};

}
