// Allocation records by deallocation time, so that a window of deallocations is found by bisection.
#pragma once

#include "telemetry/database/DatabaseRecords.h"
#include "telemetry/database/SegmentedArray.h"

#include <cstdint>
#include <map>

namespace telemetry {

// Records enter once their deallocation time is final. Nearly all arrive in time order and are
// appended; one that is earlier than the last appended is kept apart in time order.
class DeallocationIndex {
public:
    DeallocationIndex() { ordered_.reset(); }

    void add(const AllocationRecord& record);

    // Calls visit(record) for each record freed in [start, end).
    template <typename Visit>
    void forEachIn(uint64_t start, uint64_t end, Visit visit) const
    {
        if (end <= start)
            return;
        const uint32_t count = ordered_.size();
        for (uint32_t i = firstAtOrAfter(start); i < count && ordered_.at(i)->deallocationTime < end; ++i)
            visit(*ordered_.at(i));
        for (auto at = late_.lower_bound(start); at != late_.end() && at->first < end; ++at)
            visit(*at->second);
    }

private:
    uint32_t firstAtOrAfter(uint64_t time) const;

    SegmentedArray<const AllocationRecord*, 16> ordered_;  // element 0 is the store's sentinel
    std::multimap<uint64_t, const AllocationRecord*> late_;
};

}
