// A map of 32-bit ids to 32-bit ids by open addressing: a few bytes per entry, none for ids never seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace telemetry {

class IdMap {
public:
    // The value kept for `key`, 0 when none.
    uint32_t find(uint32_t key) const
    {
        if (slots_.empty())
            return 0;
        for (size_t slot = slotOf(key);; slot = (slot + 1) & mask()) {
            if (slots_[slot].keyPlusOne == key + 1)
                return slots_[slot].value;
            if (slots_[slot].keyPlusOne == 0)
                return 0;
        }
    }

    // Keeps `value` (not 0) for `key` (below 0xFFFFFFFF), which has none yet.
    void add(uint32_t key, uint32_t value)
    {
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        place(key + 1, value);
        ++count_;
    }

private:
    struct Slot {
        uint32_t keyPlusOne = 0;  // 0 marks a free slot
        uint32_t value = 0;
    };

    size_t mask() const { return slots_.size() - 1; }
    size_t slotOf(uint32_t key) const { return size_t((uint64_t(key) * 0x9E3779B97F4A7C15u) >> 32) & mask(); }

    void place(uint32_t keyPlusOne, uint32_t value)
    {
        size_t slot = slotOf(keyPlusOne - 1);
        while (slots_[slot].keyPlusOne != 0)
            slot = (slot + 1) & mask();
        slots_[slot] = {keyPlusOne, value};
    }

    void grow()
    {
        std::vector<Slot> old(slots_.empty() ? 32 : slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& entry : old)
            if (entry.keyPlusOne != 0)
                place(entry.keyPlusOne, entry.value);
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

}
