// The database's memory report and its debug text dump.
#include "telemetry/database/TelemetryDataBase.h"

#include "quelt3d/commands/Command3D.h"

namespace telemetry {

namespace {

// Produces two texts from the database: a memory report by store, and a plain dump of segment
// starts, samples, median intervals and 3D commands. reportMemory sends its byte figures through
// MemoryReport, which sums them even without a stream, so a null stream yields the total alone.
// Many figures are counts times fixed sizes, so the total is an estimate. The dump helpers for
// samples, intervals and commands start at index 1 because element 0 is a sentinel.
class MemoryReport {
public:
    explicit MemoryReport(std::ostream* out) : out_(out) {}

    void add(const char* name, uint64_t bytes)
    {
        total_ += bytes;
        if (out_)
            *out_ << name << ": " << bytes << " bytes\n";
    }

    template <typename Store>
    void addBlocks(const char* name, const Store& store, uint64_t bytesPerBlock)
    {
        // Whole blocks are counted, so a block holding a single element weighs as much as a full
        // one.
        add(name, uint64_t(store.blockCount()) * bytesPerBlock);
    }

    template <typename T>
    void addIfPresent(const char* name, const ForeignOwned<T>& object)
    {
        // An absent object gets no line at all, not a line with 0 bytes.
        if (object)
            add(name, object.memoryUse());
    }

    uint64_t total() const { return total_; }

private:
    std::ostream* out_;
    uint64_t total_ = 0;
};

// Fixed sizes, not taken with sizeof: a change to the items or checkpoints has to be carried over
// here by hand.
constexpr uint64_t valueStateItemBytes = 16;
constexpr uint64_t checkpointBytes = 48;

void dumpSegmentStartTimes(const TelemetryDataBase& database, std::ostream& out, std::string_view lineEnd)
{
    out << "----- Segment start times ------" << lineEnd;
    // Walks the lists from last to first, so they print in the reverse of their stored order.
    for (auto list = database.segmentLists.rbegin(); list != database.segmentLists.rend(); ++list) {
        out << "Start times for " << database.strings.getStringOrEmpty(list->markerNameId) << lineEnd;
        // The separator follows the last time as well, so a non-empty line ends in a comma and a
        // space.
        for (uint64_t time : list->startTimes)
            out << time << ", ";
        out << lineEnd;
    }
}

// Each sample's time, its stack and the metrics open at it.
void dumpSamples(const TelemetryDataBase& database, std::ostream& out, std::string_view lineEnd)
{
    const StringPool& strings = database.strings;
    out << lineEnd << "----- Samples ------" << lineEnd;
    for (uint32_t i = 1; i < database.samples.size(); ++i) {
        const Sample& sample = database.samples.at(i);
        out << sample.time;
        // sampleStack returns an empty stack from firstUnresolvedSample on, so such a sample
        // prints its time without frames.
        for (const uint32_t frame : database.sampleStack(i))
            out << ", " << strings.getStringOrEmpty(frame);
        if (sample.customMetrics) {
            out << "; Custom Metrics: ";
            // Empty before the first metric and a comma afterwards, so the list has no trailing
            // separator.
            const char* separator = "";
            for (const CustomMetric& metric : *sample.customMetrics) {
                out << separator << '(' << metric.callDepth << ", " << strings.getStringOrEmpty(metric.nameId) << ')';
                separator = ", ";
            }
        }
        out << lineEnd;
    }
}

// A record that repeats the interval printed last is left out.
void dumpMedianIntervals(const TelemetryDataBase& database, std::ostream& out, std::string_view lineEnd)
{
    out << lineEnd << "----- Median Intervals ------" << lineEnd;
    const MedianInterval* printed = nullptr;
    for (uint32_t i = 1; i < database.medianIntervals.size(); ++i) {
        const MedianInterval& record = database.medianIntervals.at(i);
        // Compared with the last printed record, not with all earlier ones: intervals 1000, 1000,
        // 2000, 1000 print the first, third and fourth.
        if (!printed || record.interval != printed->interval) {
            out << record.time << ": " << record.interval << lineEnd;
            printed = &record;
        }
    }
}

void dumpThreeDCommands(const TelemetryDataBase& database, std::ostream& out, std::string_view lineEnd)
{
    const auto& commands = database.threeDCommands;
    // A size of 1 means the sentinel alone; the heading is then left out too.
    if (commands.size() <= 1)
        return;
    out << lineEnd << "----- 3D commands ------" << lineEnd;
    for (uint32_t i = 1; i < commands.size(); ++i) {
        // The store can hold null entries, which are skipped.
        if (const TelemetryDataBase::Command3D* command = commands.at(i)) {
            out << command->time << ": ";
            command->dump(out, false);
            out << lineEnd;
        }
    }
}

}

uint64_t TelemetryDataBase::reportMemory(std::ostream* out)
{
    MemoryReport report(out);
    report.add("metrics", forest.memoryEstimate());
    report.add("strings", strings.memoryUse());
    // Capacity is used instead of size, so slots reserved but not yet filled count as well.
    report.add("segmentStartTimes", uint64_t(segmentLists.capacity()) * 24);
    uint64_t startTimeSlots = 0;
    for (const SegmentList& list : segmentLists)
        startTimeSlots += list.startTimes.capacity();
    // Each start time is a 64-bit value, hence 8 bytes per slot.
    report.add("segmentStartTimesData", startTimeSlots * 8);
    // The block sizes passed here and below are literals, so they must be kept in step with the
    // element sizes and block lengths of the stores.
    report.addBlocks("uintArrays", uintArrays, 4096);
    report.addBlocks("rectangles", rectangles, 131072);
    report.add("bitmapDataMap", uint64_t(bitmapDataMap.size()) * 8);
    {
        // Guards the name and package tables, which translateFriendlyName can fill at the same
        // time. The scope ends before the sampler stores, so the lock is not held during their
        // longer walk.
        std::shared_lock<std::shared_mutex> lock(friendlyNameLock);
        report.add("friendlyNameMap", uint64_t(friendlyNames.allocated()) * 12);
        report.add("packageIdMap", uint64_t(packageIndexByName.allocated()) * 2);
        report.add("packages", uint64_t(packages.capacity()) * sizeof(uint32_t));
        report.add("parentPackages", uint64_t(parentPackages.capacity()) * sizeof(uint32_t));
    }
    report.addBlocks("samples", samples, 1572864);
    report.addBlocks("stacks", stacks, 262144);
    uint64_t customMetricBytes = 0;
    for (uint32_t i = 1; i < samples.size(); ++i)
        if (const std::vector<CustomMetric>* metrics = samples.at(i).customMetrics)
            customMetricBytes += metrics->capacity() * sizeof(CustomMetric) + 32;
    report.add("customMetrics", customMetricBytes);
    report.addBlocks("medianIntervals", medianIntervals, 16384);
    report.addBlocks("intervalStats", intervalStats, 16384);
    report.addBlocks("objectAllocationTraces", objectAllocationTraces, 2621440);
    report.addBlocks("objectAllocationStacks", objectAllocationStacks, 262144);
    report.addBlocks("3dCommands", threeDCommands, 524288);
    report.add("3dCommandMemory", commandArena.reserved());
    {
        std::shared_lock<std::shared_mutex> lock(modifiedShaderLock);
        report.add("modifiedShaders", uint64_t(modifiedShaders.size()) * 32);
    }
    {
        // storeThreeDCommand takes this lock exclusively when a program upload adds to the map.
        std::shared_lock<std::shared_mutex> lock(threeDShaderLock);
        report.add("3dShaders", uint64_t(threeDShaders.size()) * 16);
    }
    // Paired with cachedStates by index, so there must be at least as many names as cached states.
    const char* cacheNames[] = {"pMemoryCache1", "pMemoryCache2"};
    for (size_t i = 0; i < valueStateCheckpoints.cachedStates.size(); ++i)
        if (const ValueStateMap* state = valueStateCheckpoints.cachedStates[i].state.get())
            report.add(cacheNames[i], state->size() * valueStateItemBytes);
    const std::vector<ValueStateMap>& checkpoints = valueStateCheckpoints.checkpoints;
    // The checkpoint objects are counted here, by capacity; the items inside them are summed
    // separately below, by size.
    report.add("memoryCacheKeyframes", checkpoints.capacity() * checkpointBytes);
    uint64_t checkpointItems = 0;
    for (const ValueStateMap& checkpoint : checkpoints)
        checkpointItems += checkpoint.size();
    report.add("memoryCacheKeyframesData", checkpointItems * valueStateItemBytes);
    report.addIfPresent("SelectAllMetricSummary", callTreeCache);
    report.addIfPresent("SelectAllSamples", aggregateForestCache);
    report.addIfPresent("SelectAllTraces", traceList);

    if (out) {
        *out << "number of strings: " << strings.count() << '\n';
        *out << "number of 3D items: " << threeDCommands.size() << '\n';
        *out << "Total database memory: " << report.total() << " bytes\n";
    }
    return report.total();
}

void TelemetryDataBase::dumpText(std::ostream& out, std::string_view lineEnd)
{
    // The caller chooses the line ending for this dump, while the memory report uses a plain
    // newline.
    dumpSegmentStartTimes(*this, out, lineEnd);
    dumpSamples(*this, out, lineEnd);
    dumpMedianIntervals(*this, out, lineEnd);
    dumpThreeDCommands(*this, out, lineEnd);
}

}
