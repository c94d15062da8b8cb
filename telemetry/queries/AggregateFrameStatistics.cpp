// Summing the records of single frames into an aggregate record.
#include "telemetry/queries/AggregateFrameStatistics.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/FrameStatisticsQuery.h"
#include "telemetry/queries/StatisticsArithmetic.h"

#include <algorithm>
#include <vector>

namespace telemetry {

namespace {

// Builds the record of a frame range by computing one record per frame, adding each to
// AggregateSums and letting finish turn the sums into averages and scaled shares. Time, GPU
// memory, packages and event counts are summed straight into the aggregate record, the other
// values in members of AggregateSums. The record therefore holds raw sums until finish has run,
// once, after the last add. SumAndLargest keeps the total and the largest single frame, the two
// numbers a share is scaled by.
struct SumAndLargest {
    uint64_t sum = 0;
    uint64_t largest = 0;

    void add(uint64_t value)
    {
        sum += value;
        largest = std::max(largest, value);
    }

    // (share x largest + 0.5) / sum; 0 for an empty sum.
    double scaled(uint64_t share) const
    {
        // A share of 30 in a sum of 40 with a largest frame of 25 gives 750.5 / 40, about 18.8, or
        // three quarters of 25. Multiplying as doubles avoids overflow of the 64-bit product.
        return sum == 0 ? 0.0 : (double(share) * double(largest) + 0.5) / double(sum);
    }
};

// Keeps only a reference to the record, which must outlive it.
class AggregateSums {
public:
    explicit AggregateSums(FrameStatistics& aggregate) : aggregate_(aggregate) {}

    void add(const FrameStatistics& frame)
    {
        totalTime_ += frame.totalTime;
        sumTime_.add(frame.sumTime);
        totalMemory_ += frame.totalMemory;
        sumMemory_.add(frame.sumMemory);
        totalGPUMemory_.add(frame.totalGPUMemory);
        averageCPUUsage_ = std::max(averageCPUUsage_, frame.averageCPUUsage);
        peakCPUUsage_ = std::max(peakCPUUsage_, frame.peakCPUUsage);
        for (uint32_t c = 0; c < frame.time.size(); ++c)
            aggregate_.time[c] += frame.time.begin()[c];
        // Only ever grows, so a frame with fewer categories leaves the sums of the others alone.
        // The sums are 64 bits wide because finish narrows them to 32 bits only after scaling.
        memory_.resize(std::max<size_t>(memory_.size(), frame.memory.size()));
        for (uint32_t c = 0; c < frame.memory.size(); ++c)
            memory_[c] += uint32_t(frame.memory.begin()[c]);
        for (uint32_t c = 0; c < frame.gpuMemory.size(); ++c)
            aggregate_.gpuMemory[c] += frame.gpuMemory.begin()[c];
        addPackages(frame.packages);
        for (const FrameEvent& event : frame.events)
            addEvent(event);
    }

    // frames must be at least 1, as it is the divisor. A second call would scale values that are
    // already scaled, since the sums in the record are overwritten in place.
    void finish(uint64_t frames)
    {
        const double count = double(frames);
        aggregate_.totalTime = saturatingUnsigned<uint64_t>((double(totalTime_) + 0.5) / count);
        aggregate_.totalMemory = saturatingUnsigned<uint32_t>((double(totalMemory_) + 0.5) / count);
        aggregate_.totalGPUMemory = saturatingUnsigned<uint64_t>((double(totalGPUMemory_.sum) + 0.5) / count);
        aggregate_.averageCPUUsage = averageCPUUsage_;
        aggregate_.peakCPUUsage = peakCPUUsage_;
        // Two frames with 10 and 20 in a category and frame sums of 40 and 60 leave 30 here, which
        // becomes (30 x 60 + 0.5) / 100 = 18.005 before conversion.
        for (uint64_t& time : aggregate_.time)
            time = saturatingUnsigned<uint64_t>(sumTime_.scaled(time));
        for (uint32_t c = 0; c < memory_.size(); ++c)
            aggregate_.memory[c] = saturatingNonNegative<int32_t>(sumMemory_.scaled(memory_[c]));
        for (uint64_t& gpu : aggregate_.gpuMemory)
            gpu = saturatingUnsigned<uint64_t>(totalGPUMemory_.scaled(gpu));
        for (FrameEvent& event : aggregate_.events)
            event.count = saturatingNonNegative<int32_t>((double(event.count) + 0.5) / count);
    }

private:
    void addPackages(const PackageStatistics& frame)
    {
        for (uint32_t p = 0; p < frame.packages.size(); ++p) {
            PackageEntry& entry = aggregate_.packages.packages[p];
            entry.count += frame.packages.begin()[p].count;
            entry.total += frame.packages.begin()[p].total;
        }
    }

    // Events sit at the index of their category; the entries before it take their own index as category.
    void addEvent(const FrameEvent& event)
    {
        // A negative category has no index to sit at, so the event is dropped.
        if (event.category < 0)
            return;
        GrowableArray<FrameEvent>& events = aggregate_.events;
        const uint32_t category = uint32_t(event.category);
        // On an empty array an event of category 2 writes entries 0, 1 and 2. New entries start
        // with a count of 0, so the addition below serves the first and later events of a category
        // alike.
        for (uint32_t k = events.size(); k <= category; ++k)
            events[k] = {int32_t(k), event.nameId, 0, 0};
        events[category].count += event.count;
    }

    FrameStatistics& aggregate_;
    uint64_t totalTime_ = 0;
    SumAndLargest sumTime_;
    uint64_t totalMemory_ = 0;
    SumAndLargest sumMemory_;
    SumAndLargest totalGPUMemory_;
    uint32_t averageCPUUsage_ = 0;
    uint32_t peakCPUUsage_ = 0;
    std::vector<uint64_t> memory_;
};

}

FrameStatisticsRecord computeAggregateFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last,
                                                      IFriendlyNameTranslator* translator)
{
    FrameStatisticsCache& cache = frameStatisticsCacheOf(database);
    // Counted in 64 bits because 0 to INT32_MAX is one frame more than an int32_t can hold; such a
    // range is refused below.
    const int64_t frames = int64_t(last) - first + 1;
    if (frames < 1 || frames > INT32_MAX)
        return FrameStatisticsRecord(nullptr, ReleaseToCache{&cache});
    FrameStatisticsRecord aggregate(
        cache.acquire(database.getFrameStartTime(first), FrameStatisticsCache::aggregateRecord), ReleaseToCache{&cache});
    AggregateSums sums(*aggregate);
    NameRules& rules = cache.rules();
    // Frames outside the run have no record; they still count in the averages.
    const int32_t end = std::min(last, database.getFrameCount() - 1);
    // With first -3 and last 10 in a run of 5 frames this visits 0 to 4, while the averages are
    // divided by 14.
    for (int64_t frame = std::max(first, 0); frame <= end; ++frame) {
        const FrameStatisticsRecord single = computeFrameStatistics(
            database, int32_t(frame), int32_t(frame), ValueSummary::current, ValueSummary::current, true, rules, translator);
        if (single)
            sums.add(*single);
    }
    sums.finish(uint64_t(frames));
    return aggregate;
}

}
