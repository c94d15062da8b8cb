// The in-memory database of one run: construction, well-known names, setters and destruction.
#include "telemetry/database/TelemetryDataBase.h"

#include "quelt3d/commands/Command3D.h"

#include <algorithm>

namespace telemetry {

namespace {

// A null text gives 0, which internString never returns, so a metric id of 0 can only mean that no
// name was set.
uint32_t internOrNone(StringPool& strings, const char* text)
{
    return text ? internString(strings, text) : 0;
}

}

// The initializers intern into `strings`, so the pool has to stay declared ahead of the members
// that use it: members are built in declaration order, whatever the order written here.
TelemetryDataBase::TelemetryDataBase(int32_t run)
    : forest(*this),
      frameMarkerId(internString(strings, ".qvx.frame")),
      categoryStore(strings),
      memoryStore(strings),
      eventStore(strings),
      gpuStore(strings),
      treeFilterStore(strings),
      redrawnRegionsStore(strings),
      sessionStatisticsStore(strings),
      metricSummaryStore(strings),
      runIndex(run)
{
    // The frame list takes position 0 and the screen list position 1.
    segmentLists.push_back({frameMarkerId});
    segmentLists.push_back({internString(strings, ".rend.screen")});
    uintArrays.reset();
    rectangles.reset();
    samples.reset();
    stacks.reset();
    medianIntervals.reset();
    // Appended after the reset, so the store starts out with this entry before any interval is
    // recorded.
    medianIntervals.append() = {0, 1000};
    intervalStats.reset();
    objectAllocationTraces.reset();
    allocationEvents.reset();
    objectAllocationStacks.reset();
    allocationStackIndex.reset();
    threeDCommands.reset();
    threeDCommandTexts.reset();
    internWellKnownNames();
}

// Interning a text again returns its existing id, so screenNameId equals the marker id of the
// second segment list, which the constructor interned earlier. New names get ids in the order they
// are first interned, so moving or inserting a line here can change the ids that follow.
void TelemetryDataBase::internWellKnownNames()
{
    StringPool& s = strings;
    stackOverflowNameId = internString(s, ".optimize.sampler.stackOverflow");
    screenNameId = internString(s, ".rend.screen");
    bitmapDataNameId = internString(s, ".player.bitmapdata");
    enterNameId = internString(s, ".enter");
    optimizeBitmapDataNameId = internString(s, ".optimize.rend.bitmapdata");
    optimizeBitmapDataCollectionNameId = internString(s, ".optimize.rend.bitmapdata.collection");
    optimizeRenderPassNameId = internString(s, ".optimize.rend.pass");
    optimizeConvertObjectsNameId = internString(s, ".optimize.rend.convertObjects");
    timerTickNameId = internString(s, "vintar.utils::Timer/tick");
    timerDispatchNameId = internString(s, "vintar.utils::Timer/_timerDispatch");
    extensionCallNameId = internString(s, "vintar.external::ExtensionContext/call");
    extensionInnerCallNameId = internString(s, "vintar.external::ExtensionContext/_call");
    notInsideMetricNameId = internString(s, ".sampler.notInsideMetric");
    sendSpanMetricNameId = internString(s, "vintar.profiler::Telemetry$/sendSpanMetric");
    sendMetricNameId = internString(s, "vintar.profiler::Telemetry$/sendMetric");
    getSpanMarkerNameId = internString(s, "vintar.profiler::Telemetry$/get spanMarker");
    browserRootFrameNameId = internString(s, "JS*,,0,,(root)");
    memBitmapDataNameId = internString(s, ".mem.bitmap.data");
    memByteArrayBrisalNameId = internString(s, ".mem.bytearray.brisal");
    memByteArrayNameId = internString(s, ".mem.bytearray");
    exitNameId = internString(s, ".exit");
    gcNameId = internString(s, ".gc");
    rootNameId = internString(s, "root");
    userStringObjectsNameId = internString(s, ".sampler.userstring.objects");
    userStringFunctionsNameId = internString(s, ".sampler.userstring.functions");
}

// Frees what the stores hold only as raw pointers, which member destruction would leave allocated,
// and drops the cached query results while the pool, forest and stores still exist.
TelemetryDataBase::~TelemetryDataBase()
{
    // Swapping with an empty temporary gives the buffer back at once, where clear() would keep its
    // capacity.
    for (SegmentList& list : segmentLists)
        std::vector<uint64_t>().swap(list.startTimes);
    destroyThreeDCommands();
    if (hasModifiedShaders)
        modifiedShaders.clear();
    // Index 0 stands for no sample, so the walk starts at 1; a null customMetrics is harmless to
    // delete.
    for (uint32_t i = 1; i < samples.size(); ++i)
        delete samples.at(i).customMetrics;
    for (ValueStateCheckpoints::CachedState& cached : valueStateCheckpoints.cachedStates)
        cached.state.reset();
    callTreeCache.reset();
    aggregateForestCache.reset();
    runningFrameStatistics.reset();
    traceList.reset();
    frameStatisticsCache.reset();
    functionStatisticsTable.reset();
    valueStateCheckpoints.checkpoints.clear();
}

// Commands placed in `commandArena` go with it, their payloads too: none is destroyed one by one.
// Only when the arena never reserved memory do the recorded commands come from the heap.
void TelemetryDataBase::destroyThreeDCommands()
{
    // The arena's state decides for all commands together, so heap and arena commands must not be
    // mixed in one run. The delete needs the complete Command3D type, hence the include of its
    // header.
    if (commandArena.reserved() == 0)
        for (uint32_t i = 1; i < threeDCommands.size(); ++i)
            delete threeDCommands.at(i);
    threeDCommands.reset();
}

// Both ids are replaced on each call: passing null for one name clears that metric to 0 and does
// not keep its earlier value.
void TelemetryDataBase::setMemoryMetrics(const char* total, const char* used)
{
    memoryTotalMetricId = internOrNone(strings, total);
    memoryUsedMetricId = internOrNone(strings, used);
}

void TelemetryDataBase::set3DMetrics(const char* drawCalls, const char* present)
{
    drawCallMetricId = internOrNone(strings, drawCalls);
    presentMetricId = internOrNone(strings, present);
}

void TelemetryDataBase::setCPUUsageMetric(const char* name)
{
    cpuUsageMetricId = internOrNone(strings, name);
}

bool TelemetryDataBase::isPlayerVersionAtLeast(uint32_t major, uint32_t minor, uint32_t build,
                                               uint32_t revision) const
{
    const std::array<uint32_t, 4> wanted{major, minor, build, revision};
    return !std::lexicographical_compare(playerVersion.begin(), playerVersion.end(), wanted.begin(), wanted.end());
}

}
