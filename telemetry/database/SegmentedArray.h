// Block-wise array whose elements never move: indices and references stay valid while it grows.
#pragma once

#include "telemetry/database/BlockSource.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace telemetry {

template <typename Element, unsigned BlockBits, unsigned FirstBits = BlockBits>
class SegmentedArray {
    static_assert(std::is_trivially_copyable_v<Element>, "elements are copied and zeroed bytewise");
    static_assert(BlockBits >= 1 && BlockBits < 32, "indices are 32-bit");
    static_assert(FirstBits >= 1 && FirstBits <= BlockBits, "a first block holds 2 to blockSize elements");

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
        origins.reserve(other.blocks.size());
        for (uint32_t i = 0; i < other.blocks.size(); ++i) {
            if (other.blocks[i] == sentinelBlock()) {
                pushBlock(sentinelBlock());
                continue;
            }
            Element* block = allocateBlock(i);
            // Every block but the last counts whole, the slots a reserve left behind included.
            const uint32_t used = i + 1 == other.blocks.size() ? fill[i] : roomOf(i);
            std::memcpy(static_cast<void*>(block), other.blocks[i], sizeof(Element) * used);
            pushBlock(block);
        }
    }

    SegmentedArray(SegmentedArray&& other) noexcept
        : blocks(std::move(other.blocks)), origins(std::move(other.origins)), fill(std::move(other.fill)),
          source(std::move(other.source)), lastRoom(other.lastRoom), borrowed(other.borrowed)
    {
        other.blocks.clear();
        other.origins.clear();
        other.fill.clear();
    }

    SegmentedArray& operator=(SegmentedArray other) noexcept
    {
        std::swap(blocks, other.blocks);
        std::swap(origins, other.origins);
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
        copy.origins = origins;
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
        pushBlock(sentinelBlock());
        fill.push_back(1);
        lastRoom = 1;
    }

    void clear()
    {
        source.releaseAll();
        blocks.clear();
        origins.clear();
        fill.clear();
        lastRoom = 0;
        borrowed = false;
    }

    void addBlock()
    {
        if (isSentinelOnly()) {
            Element* block = allocateBlock(0);
            std::memcpy(static_cast<void*>(block), sentinelBlock(), sizeof(Element));
            blocks[0] = block;
            origins[0] = reinterpret_cast<uintptr_t>(block);
            lastRoom = roomOf(0);
            return;
        }
        if (blocks.size() >= maxBlocks + firstBlocks - 1)
            throw UnparsableTelemetryData("a store exceeded " + std::to_string(maxBlocks) + " blocks of "
                                          + std::to_string(blockSize) + " elements");
        const auto added = uint32_t(blocks.size());
        blocks.reserve(blocks.size() + 1);
        origins.reserve(origins.size() + 1);
        fill.reserve(fill.size() + 1);
        pushBlock(allocateBlock(added));
        fill.push_back(0);
        lastRoom = roomOf(added);
    }

    // A zeroed element.
    Element& append()
    {
        uint32_t index;
        return append(index);
    }

    // A zeroed element, and its index: what size() was before.
    Element& append(uint32_t& index)
    {
        if (fill.empty() || fill.back() == lastRoom)
            addBlock();
        uint32_t& used = fill.back();
        index = lastBlockBase() + used;
        Element& element = blocks.back()[used++];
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
        while (blocks.empty() || fill.back() + n > lastRoom) {
            // The slots left behind still count as elements: zeroed like every other.
            if (!blocks.empty()) {
                std::memset(static_cast<void*>(blocks.back() + fill.back()), 0,
                            sizeof(Element) * (lastRoom - fill.back()));
                fill.back() = lastRoom;
            }
            addBlock();
        }
        const uint32_t index = lastBlockBase() + fill.back();
        std::memset(static_cast<void*>(blocks.back() + fill.back()), 0, sizeof(Element) * n);
        fill.back() += n;
        return index;
    }

    Element& at(uint32_t i) { return const_cast<Element&>(std::as_const(*this).at(i)); }
    const Element& at(uint32_t i) const
    {
        if constexpr (firstBlocks == 1)
            return blocks[i >> BlockBits][i & blockMask];
        else
            return *reinterpret_cast<const Element*>(origins[blockOf(i)] + uintptr_t(i) * sizeof(Element));
    }

    uint32_t size() const { return blocks.empty() ? 0 : lastBlockBase() + fill.back(); }
    // Blocks of blockSize elements the store spans, its smaller first blocks together counted as one.
    uint32_t blockCount() const
    {
        const auto count = uint32_t(blocks.size());
        return count < firstBlocks ? std::min(count, 1u) : count - firstBlocks + 1;
    }
    bool isBorrowed() const { return borrowed; }

private:
    // Blocks 0 to firstBlocks - 1 together hold the indices below blockSize: block 0 holds 2^FirstBits, and
    // each one after it as many as all before it, so a store that stays small touches little memory.
    static constexpr uint32_t firstBlocks = BlockBits - FirstBits + 1;

    static constexpr uint32_t roomOf(uint32_t block)
    {
        return block == 0 ? uint32_t(1) << FirstBits
                          : block < firstBlocks ? uint32_t(1) << (FirstBits + block - 1) : blockSize;
    }
    static constexpr uint32_t baseOf(uint32_t block)
    {
        return block == 0 ? 0
                          : block < firstBlocks ? uint32_t(1) << (FirstBits + block - 1)
                                                : (block - firstBlocks + 1) << BlockBits;
    }
    // The bit length of i >> FirstBits below blockSize, the number of whole blocks past it above.
    static uint32_t blockOf(uint32_t i)
    {
        const uint32_t whole = i >> BlockBits;
        const auto first = uint32_t(63 - __builtin_clzll(uint64_t(i >> FirstBits) << 1 | 1));
        return whole != 0 ? whole + firstBlocks - 1 : first;
    }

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

    Element* allocateBlock(uint32_t block)
    {
        return static_cast<Element*>(block < firstBlocks && firstBlocks > 1
                                         ? source.allocateSmall(sizeof(Element) * roomOf(block))
                                         : source.allocate());
    }

    // A block and the address element 0 would have if the block's indices started there.
    void pushBlock(Element* block)
    {
        const auto index = uint32_t(blocks.size());
        blocks.push_back(block);
        origins.push_back(reinterpret_cast<uintptr_t>(block) - uintptr_t(baseOf(index)) * sizeof(Element));
    }

    uint32_t lastBlockBase() const { return baseOf(uint32_t(blocks.size() - 1)); }

    std::vector<Element*> blocks;
    std::vector<uintptr_t> origins;
    std::vector<uint32_t> fill;
    // Owns the blocks; a borrowed array's source is empty, so releasing it leaves the lender's blocks be.
    BlockSource source{sizeof(Element) * blockSize};
    // Slots of the last block: its room, or 1 while that block is the shared sentinel.
    uint32_t lastRoom = 0;
    bool borrowed = false;
};

}
