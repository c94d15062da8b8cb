// Attributing the samples of a frame range to script packages, by context metric or by innermost function.
#include "telemetry/queries/PackageStatistics.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/NameRules.h"

namespace telemetry {

void PackageStatistics::reset(TelemetryDataBase& owner)
{
    packages.clear();
    database = &owner;
    medianIndex = 0;
    medianInterval = 0;
    // Zero makes the next advanceMedian search for its interval instead of stepping on from the
    // old one.
    nextMedianTimeStamp = 0;
}

void PackageStatistics::collect(uint64_t start, uint64_t end, NameRules& rules, IFriendlyNameTranslator* translator)
{
    const SegmentedArray<Sample, 16>& samples = database->samples;
    const uint32_t first = database->findSampleAtTime(start);
    // Index 0 means that no sample was found.
    if (first == 0)
        return;
    for (uint32_t i = first; i < samples.size() && samples.at(i).time < end; ++i) {
        // The cursor moves first, because count weights the sample with medianInterval.
        advanceMedian(samples.at(i).time);
        addSample(i, rules, translator);
    }
}

void PackageStatistics::advanceMedian(uint64_t time)
{
    const auto& intervals = database->medianIntervals;
    if (nextMedianTimeStamp != 0 && (time < nextMedianTimeStamp || medianIndex + 1 >= intervals.size()))
        return;
    medianIndex = nextMedianTimeStamp == 0 ? database->findMedianIntervalAtTime(time) : medianIndex + 1;
    if (medianIndex == 0) {
        // No interval was found: this timestamp stops further searches, and samples are counted
        // with a weight of 0 microseconds.
        nextMedianTimeStamp = noFurtherInterval;
        return;
    }
    medianInterval = intervals.at(medianIndex).interval;
    nextMedianTimeStamp = medianIndex + 1 < intervals.size() ? intervals.at(medianIndex + 1).time : noFurtherInterval;
}

// A context metric attributes the sample when its time category has an auxiliary value; without a
// context metric the stack's innermost function does.
void PackageStatistics::addSample(uint32_t index, NameRules& rules, IFriendlyNameTranslator* translator)
{
    TelemetryDataBase& db = *database;
    const Sample& sample = db.samples.at(index);
    uint32_t key;
    bool isScriptFunction;
    // A sample without a context node in the forest is left out; node 0 is valid here and selects
    // the stack instead.
    if (sample.contextNode == MetricForest::none || sample.contextNode >= db.forest.nodes.size())
        return;
    if (sample.contextNode != 0) {
        // The time rule is looked up under the summary name, so spans that a summary rule renames
        // are attributed together.
        key = rules.summaryName(nameIdOf(db.forest.node(sample.contextNode)));
        if (!rules.hasTimeAuxiliary(key))
            return;
        isScriptFunction = false;
    } else {
        const StoredStack stack = db.sampleStack(index);
        if (stack.empty())
            return;
        key = stack.entries[stack.length - 1];
        isScriptFunction = true;
    }
    count(db.getFriendlyPackageIndex(key, isScriptFunction, translator));
    // The parent index is the low 16 bits, and 0 means none. A sample of weight 1000 with a parent
    // adds 1000 for each of the two, so the totals can exceed the sampled time.
    const uint32_t parent = db.getFriendlyParentPackageIndex(key, isScriptFunction, translator) & 0xFFFF;
    if (parent != 0)
        count(parent);
}

void PackageStatistics::count(uint32_t package)
{
    PackageEntry& entry = packages[package];
    entry.count += 1;
    entry.total += medianInterval;
}

}
