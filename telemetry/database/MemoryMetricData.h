// The allocation tracker's records as the memory parser targets hand them to the builder.
#pragma once

#include <cstdint>

namespace telemetry {

// The builder tells the record classes apart by their run-time type.
class MemoryMetricData {
public:
    virtual ~MemoryMetricData() = default;

    uint64_t time = 0;
    uint64_t id = 0;  // the allocation's identity
};

class DeallocationMetricData : public MemoryMetricData {};

class AllocationMetricData : public MemoryMetricData {
public:
    int32_t size = 0;
    int32_t stackId = 0;
};

class ObjectAllocationMetricData : public AllocationMetricData {
public:
    uint32_t type = 0;  // string id of the allocated object's type name
};

class UpdateObjectAllocationMetricData : public AllocationMetricData {};

}
