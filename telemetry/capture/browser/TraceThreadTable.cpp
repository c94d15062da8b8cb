// The threads of a trace by pid and tid: adding to the open-addressed table and growing it.
#include "telemetry/capture/browser/TraceThreadTable.h"

#include <cmath>

namespace telemetry {

// Keeps threads under the bits of their pid and tid with linear probing, growing before an insert
// would fill more than half the slots; a NaN key empties the table and closes it.
void TraceThreadTable::add(double pid, double tid, TraceThreadRun* thread)
{
    if (closed_)
        return;
    if (std::isnan(pid) || std::isnan(tid)) {
        closed_ = true;
        slots_.clear();
        count_ = 0;
        return;
    }
    // With 64 slots the 33rd thread gives 33 * 2 = 66 > 64, so the table doubles to 128 first.
    if ((count_ + 1) * 2 > slots_.size())
        grow();
    place(keyOf(pid, tid), thread);
    ++count_;
}

void TraceThreadTable::place(const Key& key, TraceThreadRun* thread)
{
    size_t slot = slotOf(key);
    while (slots_[slot].thread)
        slot = (slot + 1) & mask();
    slots_[slot] = {key, thread};
}

void TraceThreadTable::grow()
{
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& entry : old)
        if (entry.thread)
            place(entry.key, entry.thread);
}

}
