// MemoryMetricParserTargets.cpp: gathering of allocation, deallocation and update records.
#include "telemetry/decoding/MemoryMetricParserTargets.h"

#include "telemetry/decoding/MetricNumbers.h"

namespace telemetry {

void MemoryMetricParserTarget::onInteger(uint32_t memberId, int32_t value)
{
    if (memberId == names_.time)
        metricData().time = signExtended(value);
    else if (memberId == names_.id)
        metricData().id = signExtended(value);
}

// An id sent as a double is the double's bit pattern, so 7 and 7.0 are different allocations.
void MemoryMetricParserTarget::onDouble(uint32_t memberId, double value)
{
    if (memberId == names_.time)
        metricData().time = unsignedFromDouble(value);
    else if (memberId == names_.id)
        metricData().id = bitsOf(value);
}

void AllocationFieldsParserTarget::onInteger(uint32_t memberId, int32_t value)
{
    if (memberId == names_.size)
        metricData().size = value;
    else if (memberId == names_.stackId)
        metricData().stackId = value;
    else
        MemoryMetricParserTarget::onInteger(memberId, value);
}

void ObjectAllocationParserTarget::onString(uint32_t memberId, uint32_t stringId)
{
    if (memberId == names_.type)
        metricData().type = stringId;
}

}
