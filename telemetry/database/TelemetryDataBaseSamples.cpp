// The database's sampler stores as the builder fills them: samples, their stacks and sampling intervals.
#include "telemetry/database/SampleRecording.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <string>

namespace telemetry {

namespace {

// Fills the sampler stores in the time order that the database's searches depend on. A sample with
// an unusable time is moved forward by guardSampleTime, whereas a median interval or statistic
// that goes back in time throws. A stack is stored as its length followed by its entries in
// reverse, and a sample whose stack equals the previous one's points to the same copy, which
// sampleStack reads back.
constexpr uint64_t latestSampleTime = 1000000000000000;  // 10^15 microseconds

// Whether the stored stack at `index` holds the array's entries, stored last entry first.
bool storedStackEquals(const SegmentedArray<uint32_t, 16>& stacks, uint32_t index, TelemetryDataBase::UintArray& stack,
                       uint32_t length)
{
    // Comparing lengths first also keeps the loop from reading past the stored stack into the next
    // one.
    if (stacks.at(index) != length)
        return false;
    for (uint32_t k = 0; k < length; ++k)
        if (stacks.at(index + 1 + k) != stack.element(length - 1 - k))
            return false;
    return true;
}

Sample* appendSample(SegmentedArray<Sample, 16>& samples, uint64_t time, uint32_t stackIndex)
{
    Sample& sample = samples.append();
    sample = {time, stackIndex, 0, nullptr};
    return &sample;
}

}

uint64_t guardSampleTime(TelemetryDataBase& database, uint64_t time)
{
    // A time at or beyond the limit is replaced by the last one, which the next check then raises
    // by 1. With a last time of 500, inputs of 400, 500 and 10^15 all become 501, while 700 stays.
    if (time >= latestSampleTime)
        time = database.lastSampleTime;
    if (time <= database.lastSampleTime)
        time = database.lastSampleTime + 1;
    database.lastSampleTime = time;
    return time;
}

Sample* addSampleSharingStack(TelemetryDataBase& database, uint64_t time, uint32_t stackIndex)
{
    // The index must be that of a stack's length entry, as this is where sampleStack starts
    // reading.
    return appendSample(database.samples, guardSampleTime(database, time), stackIndex);
}

// Times are forced forward: each sample comes after the previous one.
Sample* TelemetryDataBase::addSample(uint64_t time, UintArray& stack)
{
    // Runs before the empty check, so a sample with an empty stack is not stored but still moves
    // lastSampleTime on.
    time = guardSampleTime(*this, time);
    const uint32_t length = stack.length();
    if (length == 0)
        return nullptr;
    // The length entry and the stack must fit one block together, so the longest stack is one less
    // than the block size.
    if (length >= stacks.blockSize)
        throw UnparsableTelemetryData("a sampled stack of " + std::to_string(length)
                                      + " entries exceeds a store block of " + std::to_string(stacks.blockSize - 1));
    // Index of the latest sample; 0 is the sentinel, which has no stack to compare with.
    const uint32_t previous = samples.size() - 1;
    uint32_t stackIndex;
    if (previous != 0 && storedStackEquals(stacks, samples.at(previous).stackIndex, stack, length)) {
        stackIndex = samples.at(previous).stackIndex;
    } else {
        stackIndex = stacks.reserve(length + 1);
        stacks.at(stackIndex) = length;
        for (uint32_t k = 0; k < length; ++k)
            stacks.at(stackIndex + 1 + k) = stack.element(length - 1 - k);
    }
    return appendSample(samples, time, stackIndex);
}

StoredStack TelemetryDataBase::sampleStack(uint32_t i) const
{
    // A firstUnresolvedSample of 0 means no sample is held back.
    if (firstUnresolvedSample != 0 && i >= firstUnresolvedSample)
        return {};
    return storedStackAt(stacks, samples.at(i).stackIndex);
}

// Repeats of the latest interval are not stored once the first real record exists.
void TelemetryDataBase::addMedianInterval(uint64_t time, uint32_t interval)
{
    if (time < lastMedianIntervalTime)
        throw UnparsableTelemetryData("a median sampling interval at " + std::to_string(time)
                                      + " comes before the previous one at " + std::to_string(lastMedianIntervalTime));
    const uint32_t records = medianIntervals.size() - 1;
    // A single record behind the sentinel may still be followed by an equal one; from two on, a
    // repeat is dropped and lastMedianIntervalTime stays at the last stored record.
    if (records >= 2 && medianIntervals.at(records).interval == interval)
        return;
    lastMedianIntervalTime = time;
    medianIntervals.append() = {time, interval};
}

void TelemetryDataBase::addIntervalStat(uint64_t time, uint32_t value, bool isAverage)
{
    const uint32_t last = intervalStats.size() - 1;
    IntervalStat* record = last != 0 ? &intervalStats.at(last) : nullptr;
    if (record && time < record->time)
        throw UnparsableTelemetryData("a sampling interval statistic at " + std::to_string(time)
                                      + " comes before the previous one at " + std::to_string(record->time));
    // Average and maximum for the same time share one record: an average at 100 followed by a
    // maximum at 100 appends once. Until the second value arrives, its field reads 0.
    if (!record || record->time != time) {
        record = &intervalStats.append();
        *record = {time, 0, 0};
    }
    (isAverage ? record->averageInterval : record->maximumInterval) = value;
}

}
