// Allocation records by deallocation time: appending in time order, keeping late ones apart, bisection.
#include "telemetry/database/DeallocationIndex.h"

#include "telemetry/database/StoreBisection.h"

namespace telemetry {

void DeallocationIndex::add(const AllocationRecord& record)
{
    const uint32_t count = ordered_.size();
    if (count > 1 && record.deallocationTime < ordered_.at(count - 1)->deallocationTime)
        late_.emplace(record.deallocationTime, &record);
    else
        ordered_.append() = &record;
}

uint32_t DeallocationIndex::firstAtOrAfter(uint64_t time) const
{
    return firstNotBelow(1, ordered_.size(), time, [this](uint32_t i) { return ordered_.at(i)->deallocationTime; });
}

}
