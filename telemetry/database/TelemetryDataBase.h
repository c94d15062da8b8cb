// The in-memory database of one run: its string pool, metric forest and stores.
#pragma once

#include "telemetry/database/DatabaseRecords.h"
#include "telemetry/database/DeallocationIndex.h"
#include "telemetry/database/GrowableArray.h"
#include "telemetry/database/MetricForest.h"
#include "telemetry/database/NameIdTable.h"
#include "telemetry/database/QueryCaches.h"
#include "telemetry/database/RectangleRecord.h"
#include "telemetry/database/SegmentedArray.h"
#include "telemetry/database/StoredStack.h"
#include "telemetry/database/StringPool.h"
#include "telemetry/decoding/MetricRuleTable.h"
#include "telemetry/threed/CommandArena.h"

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quelt3d::commands {
class Command3D;
}

namespace telemetry {

class IFriendlyNameTranslator;
class ModifiedShader;

class TelemetryDataBase {
public:
    using Command3D = quelt3d::commands::Command3D;

    // A typed array handed to `addSample`: its elements, 0 past its end.
    class UintArray {
    public:
        virtual ~UintArray() = default;
        virtual uint32_t element(uint32_t index) = 0;
        virtual uint32_t length() = 0;
    };

    explicit TelemetryDataBase(int32_t run);
    virtual ~TelemetryDataBase();
    TelemetryDataBase(const TelemetryDataBase&) = delete;
    TelemetryDataBase& operator=(const TelemetryDataBase&) = delete;

    // Each name interned, none (null) stored as 0.
    void setMemoryMetrics(const char* total, const char* used);
    void set3DMetrics(const char* drawCalls, const char* present);
    void setCPUUsageMetric(const char* name);

    bool isPlayerVersionAtLeast(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision) const;

    // Frames: the start times of the ".qvx.frame" list, the initial 0 included.
    const std::vector<uint64_t>* getFrameStartTimes() const;
    int32_t getFrameCount() const;
    // The frames a session shows: those a later start has closed, after the stream's start; none without a metric.
    int32_t getShownFrameCount() const;
    // All ones when i is out of range or there is no frame list.
    uint64_t getFrameStartTime(int32_t i) const;
    // The frame containing t; n - 2 after the last start; -1 without a frame list.
    int32_t getFrameAtTime(uint64_t t) const;
    // The last frame starting at or before t; -1 without a frame list or before its first start.
    int32_t getFrameStartingAtOrBefore(uint64_t t) const;

    // Time searches over the stores; 0 means none.
    uint32_t findSampleAtTime(uint64_t t) const;
    // The stored stack of sample i: empty while it still holds the stream's method ids.
    StoredStack sampleStack(uint32_t i) const;
    uint32_t findAllocationTraceAtTime(uint64_t t) const;
    uint32_t findMedianIntervalAtTime(uint64_t t) const;
    uint32_t findIntervalStatAtTime(uint64_t t) const;
    // The last command before t among those after `after` (all commands when null); null when none.
    Command3D* findThreeDCommandBefore(uint64_t t, const Command3D* after) const;

    // Packages by index (low 16 bits); 0 out of range.
    uint32_t getPackage(uint32_t i) const;
    uint32_t getParentPackage(uint32_t i) const;
    // Through the friendly-name cache: a name not yet cached is translated once by `translator`;
    // without a translator nothing is translated and the lookups give 0.
    uint32_t getFriendlyNameId(uint32_t functionNameId, bool isScriptFunction, IFriendlyNameTranslator* translator);
    uint32_t getFriendlyPackageIndex(uint32_t functionNameId, bool isScriptFunction,
                                     IFriendlyNameTranslator* translator);
    uint32_t getFriendlyParentPackageIndex(uint32_t functionNameId, bool isScriptFunction,
                                           IFriendlyNameTranslator* translator);

    bool isOrdinaryName(uint32_t nameId, bool functionMode);
    // The interned text of command n, printed once; 0 for no such command.
    uint32_t getThreeDCommandText(uint32_t n, bool detailed);
    void setBitmapDataEntry(uint32_t bitmapId, uint32_t rectangleIndex);

    // Total bytes of the stores; with a stream, one line per store and a summary.
    uint64_t reportMemory(std::ostream* out);
    void dumpText(std::ostream& out, std::string_view lineEnd);

    // Recording operations of the builder.
    void addSegmentStartTime(uint32_t markerId, uint64_t time);
    // Frame starts every 100 ms up to `upTo`, at most maxFrames of them; false when none were due
    // because real frames exist.
    bool addSyntheticFrameStarts(uint64_t upTo, uint32_t maxFrames);
    Sample* addSample(uint64_t time, UintArray& stack);
    void addMedianInterval(uint64_t time, uint32_t interval);
    void addIntervalStat(uint64_t time, uint32_t value, bool isAverage);
    AllocationRecord* addObjectAllocation(uint64_t time, uint64_t objectId, uint32_t typeId, int32_t size,
                                          uint32_t stackId);
    void addDeallocation(uint64_t time, uint64_t objectId);
    void updateObjectAllocation(uint64_t time, uint64_t objectId, int32_t size, uint32_t stackId);

    StringPool strings;
    MetricForest forest;
    uint32_t frameMarkerId;
    std::vector<SegmentList> segmentLists;
    SegmentedArray<uint32_t, 10> uintArrays;
    SegmentedArray<RectangleRecord, 12> rectangles;
    std::unordered_map<uint32_t, uint32_t> bitmapDataMap;

    MetricRuleTable categoryStore;
    MetricRuleTable memoryStore;
    MetricRuleTable eventStore;
    MetricRuleTable gpuStore;
    MetricRuleTable treeFilterStore;
    MetricRuleTable redrawnRegionsStore;
    MetricRuleTable sessionStatisticsStore;
    MetricRuleTable metricSummaryStore;

    uint32_t memoryTotalMetricId = 0;
    uint32_t memoryUsedMetricId = 0;
    uint32_t drawCallMetricId = 0;
    uint32_t presentMetricId = 0;
    uint32_t cpuUsageMetricId = 0;

    uint32_t stackOverflowNameId = 0;          // ".optimize.sampler.stackOverflow"
    uint32_t screenNameId = 0;                 // ".rend.screen"
    uint32_t bitmapDataNameId = 0;             // ".player.bitmapdata"
    uint32_t enterNameId = 0;                  // ".enter"
    uint32_t optimizeBitmapDataNameId = 0;     // ".optimize.rend.bitmapdata"
    uint32_t optimizeBitmapDataCollectionNameId = 0;  // ".optimize.rend.bitmapdata.collection"
    uint32_t optimizeRenderPassNameId = 0;     // ".optimize.rend.pass"
    uint32_t optimizeConvertObjectsNameId = 0;  // ".optimize.rend.convertObjects"
    uint32_t timerTickNameId = 0;              // "vintar.utils::Timer/tick"
    uint32_t timerDispatchNameId = 0;          // "vintar.utils::Timer/_timerDispatch"
    uint32_t extensionCallNameId = 0;          // "vintar.external::ExtensionContext/call"
    uint32_t extensionInnerCallNameId = 0;     // "vintar.external::ExtensionContext/_call"
    uint32_t notInsideMetricNameId = 0;        // ".sampler.notInsideMetric"
    uint32_t sendSpanMetricNameId = 0;         // "vintar.profiler::Telemetry$/sendSpanMetric"
    uint32_t sendMetricNameId = 0;             // "vintar.profiler::Telemetry$/sendMetric"
    uint32_t getSpanMarkerNameId = 0;          // "vintar.profiler::Telemetry$/get spanMarker"
    uint32_t browserRootFrameNameId = 0;       // "JS*,,0,,(root)"
    uint32_t memBitmapDataNameId = 0;          // ".mem.bitmap.data"
    uint32_t memByteArrayBrisalNameId = 0;     // ".mem.bytearray.brisal"
    uint32_t memByteArrayNameId = 0;           // ".mem.bytearray"
    uint32_t exitNameId = 0;                   // ".exit"
    uint32_t gcNameId = 0;                     // ".gc"
    uint32_t rootNameId = 0;                   // "root"
    uint32_t userStringObjectsNameId = 0;      // ".sampler.userstring.objects"
    uint32_t userStringFunctionsNameId = 0;    // ".sampler.userstring.functions"

    GrowableArray<FriendlyNameEntry> friendlyNames{0, 2000};
    GrowableArray<uint32_t> friendlyNameValues{0, 2000};
    std::deque<uint32_t> pendingFriendlyNames;
    mutable std::shared_mutex friendlyNameLock;
    NameIdTable<uint8_t> ordinaryNameCache{0};
    // Translated names read without friendlyNameLock: display name id, package and parent package
    // indices packed by packFriendlyName; 0 until translated.
    NameIdTable<uint64_t> friendlyNameCache{0};
    GrowableArray<uint16_t> packageIndexByName{0, 2000};
    std::vector<uint32_t> packages{0};
    std::vector<uint32_t> parentPackages{0};
    ForeignOwned<FindTextMatcher> findTextMatcher;
    RunKind runKind;

    SegmentedArray<Sample, 16> samples;
    SegmentedArray<uint32_t, 16> stacks;
    SegmentedArray<MedianInterval, 10, 5> medianIntervals;
    SegmentedArray<IntervalStat, 10> intervalStats;
    SegmentedArray<AllocationRecord, 16> objectAllocationTraces;
    SegmentedArray<AllocationRecord*, 16> allocationEvents;
    DeallocationIndex deallocations;
    SegmentedArray<uint32_t, 16> objectAllocationStacks;
    std::unordered_map<uint64_t, AllocationRecord*> liveObjects;
    struct EarlyDeallocation {
        uint64_t time;
        uint32_t eventIndex;
    };
    std::unordered_map<uint64_t, std::deque<EarlyDeallocation>> earlyDeallocations;
    SegmentedArray<uint32_t, 14> allocationStackIndex;

    SegmentedArray<Command3D*, 16> threeDCommands;
    CommandArena commandArena;
    bool hasRenderToTexture = false;
    std::unordered_map<uint64_t, ForeignOwned<ModifiedShader>> modifiedShaders;
    bool hasModifiedShaders = false;
    mutable std::shared_mutex modifiedShaderLock;
    std::unordered_map<uint64_t, Command3D*> threeDShaders;
    mutable std::shared_mutex threeDShaderLock;
    uint64_t standbyExitCommandCount = 0;
    bool startedInThreeDStandby = false;
    bool leftThreeDStandby = false;
    uint64_t standbyExitTime = 0;
    SegmentedArray<CommandTexts, 16> threeDCommandTexts;

    ValueStateCheckpoints valueStateCheckpoints;
    ForeignOwned<CallTreeCache> callTreeCache;
    ForeignOwned<AggregateForestCache> aggregateForestCache;
    ForeignOwned<FunctionStatisticsTable> functionStatisticsTable;
    ForeignOwned<FrameStatistics> runningFrameStatistics;
    int32_t runningFrameStatisticsLastFrame = -1;
    ForeignOwned<TraceList> traceList;
    ForeignOwned<FrameStatisticsCache> frameStatisticsCache;

    std::unordered_map<uint32_t, StatusValue> targetAppStatus;
    int32_t runIndex;
    uint32_t movieNameId = 0;
    uint32_t movieDisplayNameId = 0;
    uint64_t playerRoot = UINT64_MAX;
    struct TelemetryVersion {
        uint32_t minor = 0;
        uint32_t major = 0;
    } telemetryVersion;
    std::array<uint32_t, 4> playerVersion{};
    bool synthesizeMissingFrames = true;
    bool browserClientFlag = false;
    uint64_t lastMedianIntervalTime = 0;
    uint64_t lastSampleTime = 0;
    // The first sample whose stack holds method ids until the builder resolves it; 0 for none.
    uint32_t firstUnresolvedSample = 0;
    uint64_t lastAllocationTime = 0;

    // Interning by a reader under the shared run lock: readers that may add to the pool take this
    // lock, so that one reader's addition never meets another's lookup. The names queries use
    // every time are interned with the database instead.
    uint32_t internFromReader(std::string_view text);

private:
    void internWellKnownNames();
    // The display name id, package index << 32 and parent package index << 48; 0 when untranslated.
    uint64_t friendlyName(uint32_t functionNameId, bool isScriptFunction, IFriendlyNameTranslator* translator);
    uint64_t translateFriendlyName(uint32_t functionNameId, bool isScriptFunction,
                                   IFriendlyNameTranslator& translator);
    uint32_t packageIndex(uint32_t packageNameId) const;
    void registerPackage(uint32_t nameId, uint32_t parentNameId);
    bool isExcludedFunctionName(uint32_t nameId) const;
    const char* readerString(uint32_t id);
    void destroyThreeDCommands();

    // Fills of the caches that readers write under the shared run lock.
    std::mutex commandTextLock_;
    std::mutex readerInternLock_;
};

}
