// The threads of a trace by pid and tid in one open-addressed table, beside the ordered maps that own them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace telemetry {

struct TraceThreadRun;

class TraceThreadTable {
public:
    // The thread kept for the pair, nullptr when none is (or once a key that is not a number was added).
    TraceThreadRun* find(double pid, double tid) const
    {
        if (slots_.empty())
            return nullptr;
        const Key key = keyOf(pid, tid);
        for (size_t slot = slotOf(key);; slot = (slot + 1) & mask()) {
            const Slot& entry = slots_[slot];
            if (!entry.thread)
                return nullptr;
            if (entry.key.pid == key.pid && entry.key.tid == key.tid)
                return entry.thread;
        }
    }

    // Keeps `thread` for a pair that has none. A key that is not a number leaves the owners' order undefined
    // (it compares equal to every key), so the table then stops answering for good.
    void add(double pid, double tid, TraceThreadRun* thread);

private:
    struct Key {
        uint64_t pid = 0;
        uint64_t tid = 0;
    };
    struct Slot {
        Key key;
        TraceThreadRun* thread = nullptr;  // nullptr marks a free slot
    };

    // Bits of the value with -0 made +0, as the maps compare them equal.
    static uint64_t bitsOf(double value);
    static Key keyOf(double pid, double tid) { return {bitsOf(pid), bitsOf(tid)}; }

    size_t mask() const { return slots_.size() - 1; }
    size_t slotOf(const Key& key) const
    {
        const uint64_t mixed = (key.pid ^ (key.tid * 0x9E3779B97F4A7C15u)) * 0xFF51AFD7ED558CCDu;
        return size_t(mixed >> 32) & mask();
    }

    void place(const Key& key, TraceThreadRun* thread);
    void grow();

    std::vector<Slot> slots_;
    size_t count_ = 0;
    bool closed_ = false;
};

inline uint64_t TraceThreadTable::bitsOf(double value)
{
    const double normal = value + 0.0;
    uint64_t bits;
    std::memcpy(&bits, &normal, sizeof bits);
    return bits;
}

}
