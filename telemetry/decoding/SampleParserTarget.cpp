// SampleParserTarget.cpp: gathering of a sample's time, tick count, tick times and call stack.
#include "telemetry/decoding/SampleParserTarget.h"

#include "telemetry/decoding/MetricNumbers.h"

#include <utility>

namespace telemetry {

// Runs from both begin and commit, so each sample starts from zeros and its arrays are freed once
// it is committed.
void SampleParserTarget::clear()
{
    time_ = 0;
    tickCount_ = 0;
    tickTimes_.reset();
    tickTimeCount_ = 0;
    callStack_.reset();
}

// A null drops an array together with its count, so the count does not outlast the array; a null
// time or tick count leaves the earlier value.
void SampleParserTarget::onNull(uint32_t memberId)
{
    if (memberId == names_.tickTimes) {
        tickTimes_.reset();
        tickTimeCount_ = 0;
    } else if (memberId == names_.callStack) {
        callStack_.reset();
    }
}

// The tick count is reinterpreted as unsigned, so -1 becomes 4294967295.
void SampleParserTarget::onInteger(uint32_t memberId, int32_t value)
{
    if (memberId == names_.time)
        time_ = signExtended(value);
    else if (memberId == names_.numTicks)
        tickCount_ = static_cast<uint32_t>(value);
}

void SampleParserTarget::onDouble(uint32_t memberId, double value)
{
    if (memberId == names_.time)
        time_ = unsignedFromDouble(value);
    else if (memberId == names_.numTicks)
        tickCount_ = low32BitsOf(value);
}

void SampleParserTarget::onUintVector(uint32_t memberId, UintVectorRef vector)
{
    if (memberId == names_.callStack)
        callStack_ = std::move(vector);
}

// Takes ownership of the array; a repeated member frees the earlier one and replaces its count.
void SampleParserTarget::onDoubleVector(uint32_t memberId, std::unique_ptr<double[]> values, uint32_t count)
{
    if (memberId == names_.tickTimes) {
        tickTimes_ = std::move(values);
        tickTimeCount_ = count;
    }
}

SampleData SampleParserTarget::sampleData() const
{
    SampleData sample;
    sample.time = time_;
    sample.tickCount = tickCount_;
    sample.tickTimes = tickTimes_.get();
    sample.tickTimeCount = tickTimeCount_;
    // Without a call stack, the sample keeps SampleData's own initial values for these two fields.
    if (callStack_) {
        sample.callStack = callStack_->data();
        sample.callStackLength = callStack_->length();
    }
    return sample;
}

}
