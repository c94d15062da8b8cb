// Per-name-id cache whose entries never move, read and filled by concurrent readers without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace telemetry {

// Entries live in blocks reached through three levels of pointers covering every 32-bit id; every
// level and block is made on first fill, so a table never filled costs no page, and an entry, once
// made, stays where it is. A reader that finds an entry set reads it with one load per level;
// readers that fill the same entry store the same answer. An entry is stored with release and read
// with acquire, so what its filler wrote before storing it (a string it names) is visible to the
// reader that finds it. clear() must not meet a reader: callers clear under the writer's lock.
template <typename Element>
class NameIdTable {
    static_assert(std::is_integral_v<Element> && std::atomic<Element>::is_always_lock_free,
                  "entries are single lock-free atomics");

    static constexpr unsigned blockBits = 12;
    static constexpr unsigned middleBits = 10;
    static constexpr unsigned topBits = 32 - blockBits - middleBits;

    struct Block {
        explicit Block(Element fill)
        {
            for (std::atomic<Element>& entry : entries)
                entry.store(fill, std::memory_order_relaxed);
        }
        std::atomic<Element> entries[1u << blockBits];
    };
    struct Middle {
        std::atomic<Block*> blocks[1u << middleBits] = {};
    };
    struct Top {
        std::atomic<Middle*> middles[1u << topBits] = {};
    };

public:
    explicit NameIdTable(Element fill) : fill_(fill) {}
    NameIdTable(const NameIdTable&) = delete;
    NameIdTable& operator=(const NameIdTable&) = delete;
    ~NameIdTable() { release(); }

    // The entry of id, the fill when it was never set.
    Element get(uint32_t id) const
    {
        const Top* top = top_.load(std::memory_order_acquire);
        if (!top)
            return fill_;
        const Middle* middle = top->middles[topIndex(id)].load(std::memory_order_acquire);
        if (!middle)
            return fill_;
        const Block* block = middle->blocks[middleIndex(id)].load(std::memory_order_acquire);
        return block ? block->entries[id & blockMask].load(std::memory_order_acquire) : fill_;
    }

    void set(uint32_t id, Element value)
    {
        Middle& middle = made(made(top_).middles[topIndex(id)]);
        made(middle.blocks[middleIndex(id)], fill_).entries[id & blockMask].store(value, std::memory_order_release);
    }

    // Every entry back to the fill.
    void clear() { release(); }

    // Bytes held by the blocks and levels made so far.
    uint64_t memoryUse() const { return allocated_.load(std::memory_order_relaxed); }

private:
    static constexpr uint32_t blockMask = (1u << blockBits) - 1;
    static uint32_t topIndex(uint32_t id) { return id >> (blockBits + middleBits); }
    static uint32_t middleIndex(uint32_t id) { return (id >> blockBits) & ((1u << middleBits) - 1); }

    // The level behind slot, made when missing; of two readers making it at once, one keeps its own.
    template <typename Level, typename... Arguments>
    Level& made(std::atomic<Level*>& slot, Arguments... arguments)
    {
        Level* level = slot.load(std::memory_order_acquire);
        if (level)
            return *level;
        auto fresh = std::make_unique<Level>(arguments...);
        if (slot.compare_exchange_strong(level, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
            allocated_.fetch_add(sizeof(Level), std::memory_order_relaxed);
            return *fresh.release();
        }
        return *level;
    }

    void release()
    {
        const std::unique_ptr<Top> top(top_.exchange(nullptr, std::memory_order_relaxed));
        if (top)
            for (std::atomic<Middle*>& slot : top->middles) {
                const std::unique_ptr<Middle> middle(slot.load(std::memory_order_relaxed));
                if (middle)
                    for (std::atomic<Block*>& block : middle->blocks)
                        delete block.load(std::memory_order_relaxed);
            }
        allocated_.store(0, std::memory_order_relaxed);
    }

    Element fill_;
    std::atomic<Top*> top_{nullptr};
    std::atomic<uint64_t> allocated_{0};
};

}
