// Turns the decoded metrics of one stream into records of a run's database, one frame at a time.
#pragma once

#include "telemetry/database/BuilderLimits.h"
#include "telemetry/database/BuilderNames.h"
#include "telemetry/database/DatabaseRecords.h"
#include "telemetry/database/MemoryMetricData.h"
#include "telemetry/database/PendingRecords.h"
#include "telemetry/database/RectangleRecord.h"
#include "telemetry/database/SampleData.h"
#include "telemetry/database/ThreeDResourceTable.h"

#include "quelt3d/IThreeDCollapser.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace telemetry {

class CommandArena;
class MetricsLoggerBase;
class MyThreeDCollapserHost;
class NoltUintArray;
class TelemetryDataBase;

// Makes the collapser of 3D standby for a player version; by default the 3D library's `IThreeDCollapser::create`.
using ThreeDCollapserFactory = std::function<std::unique_ptr<quelt3d::IThreeDCollapser>(
    double playerVersion, quelt3d::IThreeDCollapserHost& host)>;

class TelemetryDataBaseBuilder {
public:
    TelemetryDataBaseBuilder(TelemetryDataBase& database, bool startInThreeDStandby,
                             ThreeDCollapserFactory collapserFactory = {});
    ~TelemetryDataBaseBuilder();
    TelemetryDataBaseBuilder(const TelemetryDataBaseBuilder&) = delete;
    TelemetryDataBaseBuilder& operator=(const TelemetryDataBaseBuilder&) = delete;

    // Metrics. Names are string ids of the database's pool; deltas and spans are microseconds.
    void addTime(uint32_t name, uint64_t delta);
    void addSpan(uint32_t name, uint64_t span, uint64_t delta);
    void addSpanIntValue(uint32_t name, uint64_t span, uint64_t delta, int32_t value);
    void addSpanBoolValue(uint32_t name, uint64_t span, uint64_t delta, bool value);
    void addSpanDoubleValue(uint32_t name, uint64_t span, uint64_t delta, double value);
    void addSpanStringValue(uint32_t name, uint64_t span, uint64_t delta, uint32_t stringId);
    void addSpanRectangleValue(uint32_t name, uint64_t span, uint64_t delta, const RectangleRecord& rectangle);
    void addIntValue(uint32_t name, int32_t value);
    void addBoolValue(uint32_t name, bool value);
    void addDoubleValue(uint32_t name, double value);
    void addStringValue(uint32_t name, uint32_t stringId);
    void addRectangleValue(uint32_t name, const RectangleRecord& rectangle);
    void addUintArrayValue(uint32_t name, const uint32_t* elements, uint32_t length);
    void addStringList(uint32_t name, const char* bytes, uint32_t length);
    void addDoubleVectorValue(uint32_t name, const double* values, uint32_t count);
    void addSamplerSample(uint32_t name, const SampleData& sample);
    void addMemoryMetricData(uint32_t name, const MemoryMetricData& record);
    void addThreeDCommand(uint32_t name, quelt3d::commands::Command3D* command);

    // Writes everything pending into the forest in time order.
    void flushPending();
    // The stream has ended: the stacks of the samples since the last flush get their names.
    void streamClosed() { resolveSampleStacks(); }

    // 3D standby.
    void requestExitThreeDStandby() { exitRequested = inStandby; }
    // Leaves standby at the frame entry that starts frame `frame` (numbered from 1 as the run's frames are, frame 1
    // from time 0), as a request made just before it: the ".enter" just before that frame's marker at the same
    // time (a runtime that marks its frames after their entries), else the first ".enter" once the run holds
    // that many frames (one that marks them before).
    void requestExitThreeDStandbyAtFrame(uint64_t frame) { standbyExitFrame = frame; }
    void exitThreeDStandby();
    bool isInThreeDStandby() const { return inStandby; }
    // Standby of a loaded file that had already left it when saved: over from the start.
    void markThreeDStandbyExited(uint64_t exitTime);
    // The arena new 3D commands are allocated from.
    CommandArena& getActiveCommandArena() { return *activeCommandArena; }
    uint64_t reportMemory(std::ostream& out) const;

    uint64_t getStreamTime() const { return streamTime; }
    // The bytes of the stream received so far, which bound the samples it may place.
    void setReceivedBytes(uint64_t count) { receivedBytes = count; }
    // The debug metric log, made when telemetry logging is on as the builder is created; or null.
    MetricsLoggerBase* getMetricsLogger() const { return metricsLogger.get(); }

    ThreeDResourceTable indexBufferNumbers;
    ThreeDResourceTable programNumbers;
    ThreeDResourceTable textureNumbers;
    ThreeDResourceTable vertexBufferNumbers;

private:
    // What the builder decided about a name id at its first record; 0 while undecided.
    enum NameTrait : uint8_t { nameDecided = 1, ignoredSpanName = 2, segmentMarkerName = 4, builderName = 8 };

    struct SamplerState {
        uint64_t nextSampleTime = 0;
        uint32_t tickCount = 0;
        // Read only below tickTimeCount: left unset, so a builder that never samples touches none of its pages.
        std::array<uint64_t, maxTickTimes> tickTimes;
        uint32_t tickTimeCount = 0;
        uint32_t medianInterval = 0;
    };

    // Stream clock and pending records.
    void advanceClock(uint64_t delta);
    void recordValue(uint32_t name, PendingKind kind, uint64_t value, uint64_t time);
    void recordValue(uint32_t name, PendingKind kind, uint64_t value) { recordValue(name, kind, value, streamTime); }
    void addAnySpan(uint32_t name, uint64_t span, uint64_t delta);
    void addAnyIntValue(uint32_t name, int32_t value);
    void addAnyDoubleValue(uint32_t name, double value);
    void addAnyStringValue(uint32_t name, uint32_t stringId);
    void addSpanWithValue(uint32_t name, uint64_t span, uint64_t delta, PendingKind kind, uint64_t value);
    // The new record, valid until the next span exit; null for an ignored name.
    PendingSpan* addPendingSpanExit(uint32_t name, uint64_t span, PendingKind kind, uint64_t value);
    void noteSpanStart(uint64_t start);
    uint64_t dropSpanLongerThanStream(uint64_t span);
    uint8_t nameTraits(uint32_t name)
    {
        return name < nameTraitTable.size() && nameTraitTable[name] ? nameTraitTable[name] : decideNameTraits(name);
    }
    // A name's traits if decided, else 0.
    uint8_t knownNameTraits(uint32_t name) const { return name < nameTraitTable.size() ? nameTraitTable[name] : 0; }
    // A value of a decided name the builder does not handle itself, while no metric log is kept, is
    // recorded without a call; false for any other.
    bool recordPlainValue(uint32_t name, PendingKind kind, uint64_t value)
    {
        if (metricsLogger || !pendingValues.hasRoom()
            || (knownNameTraits(name) & (nameDecided | segmentMarkerName | builderName)) != nameDecided)
            return false;
        pendingValues.appendIntoRoom(name, kind, value, streamTime);
        return true;
    }
    uint8_t decideNameTraits(uint32_t name);
    // A segment's start, for the names that mark segments.
    void noteSegmentStart(uint32_t name, uint64_t time);
    void markSegmentStart(uint32_t name, uint64_t time);
    const char* nameText(uint32_t name) const;
    void logSpanValue(uint32_t name, uint64_t span, PendingKind kind, uint64_t value);
    uint32_t storeRectangle(const RectangleRecord& rectangle);

    // Frames.
    void frameEntryStep();
    void frameMarkerStep(uint64_t time);
    bool standbyExitFrameStarted() const;
    void addSyntheticFrames();

    // Flush.
    class ValuesOnly;
    class AllOtherRecords;
    template <typename Others>
    void mergePending(Others& others);
    void orderSpansByStart();
    void orderSpanEvents();
    void addPendingValue(const PendingValue& value);
    void addValueToForest(PendingKind kind, uint32_t name, uint64_t value, uint64_t time);
    void openPendingSpan(const PendingSpan& span);
    void closePendingSpan(const PendingSpan& span);
    void placeSample(Sample& sample);
    uint32_t findTopLevelAfterLastScript();
    void placeAllocation(AllocationRecord& allocation);
    void clearPending();

    // Runtime status.
    void setTargetStatus(std::string_view statusName, StatusValue value);
    void postStatusChange();
    void updateCategoryStatus(uint32_t stringId, std::string_view suffix, bool on);
    void updateTelemetryVersion(uint32_t stringId);
    void storePlayerVersion(uint32_t stringId);

    // Sampler.
    bool updateSamplerState(uint32_t name, int32_t value);
    void addSamplesFromStack(const uint32_t* stack, uint32_t length);
    void addSamplesFromHexText(uint32_t stringId);
    // Repeated placements of one stack share the index of its first placement (0 until then).
    void addSampleAt(uint64_t time, NoltUintArray& stack, uint32_t& sharedStackIndex);
    void addTickTime(uint64_t time);
    void claimSamples(uint64_t count);
    void addMethodNameList(const char* bytes, uint32_t length);
    void addMethodNameText(uint32_t stringId);
    uint32_t resolveMethod(uint32_t methodId) const;
    void resolveSampleStacks();
    void resolveNewSampleStacks(uint32_t count);

    // Memory.
    void addAllocationStacks(const uint32_t* elements, uint32_t length);

    // 3D standby.
    void createCollapser();
    // At a frame entry or marker, where no object is open: the scratch arena goes at once.
    void exitThreeDStandbyBetweenObjects();
    void storeThreeDCommand(quelt3d::commands::Command3D* command);
    quelt3d::commands::Command3D* relocated(quelt3d::commands::Command3D* command);

    TelemetryDataBase& database;
    std::unique_ptr<MetricsLoggerBase> metricsLogger;
    BuilderNames names;
    uint32_t highestBuilderName;  // names interned later are none of the builder's
    uint32_t workerPollName = 0;  // interned at the first time metric
    uint32_t frameRateName = 0;   // interned at the first synthetic frame

    PendingList<PendingValue> pendingValues;
    PendingList<PendingSpan> pendingSpans;
    bool pendingSpansNest = false;  // some pending span starts before the previous one ends
    std::vector<Sample*> pendingSamples;
    std::vector<AllocationRecord*> pendingAllocations;

    std::vector<uint8_t> nameTraitTable;  // NameTrait bits by name id

    uint64_t streamTime = 0;
    bool enterSeen = false;
    uint64_t lastEntryTime = UINT64_MAX;  // of the latest ".enter"; none yet: UINT64_MAX
    SamplerState sampler;
    uint64_t receivedBytes = 0;
    uint64_t claimedSamples = 0;
    uint64_t syntheticFrames = 0;

    bool exitRequested = false;
    bool inStandby;
    ThreeDCollapserFactory collapserFactory;
    std::unique_ptr<CommandArena> ownCommandArena;  // destroyed after the collapser and its host
    // The scratch arena after an exit between two pieces of the stream, which may hold a command still being
    // decoded; it goes at the next flush, when no object is open.
    std::unique_ptr<CommandArena> retiredCommandArena;
    CommandArena* activeCommandArena;
    std::unique_ptr<MyThreeDCollapserHost> collapserHost;
    std::unique_ptr<quelt3d::IThreeDCollapser> collapser;
    double collapserPlayerVersion = -1;
    uint64_t standbyExitFrame = 0;  // 0: none requested

    std::unordered_map<uint32_t, uint32_t> methodNameMap;
    uint32_t nextMethodId = 1;
    uint32_t resolvedSampleCount = 1;  // the store's reserved element counts as resolved
    uint32_t lastResolvedStack = 0;
    uint64_t profEnterTime = 0;
    bool hexSampleStacks = false;
    uint64_t lastSyntheticFrameTime = 0;

    // Working storage of the flush, kept between flushes.
    std::vector<uint32_t> spansByStart;
    std::vector<uint32_t> spanStack;
    std::vector<uint8_t> spanStarted;
    std::vector<SpanEvent> spanEvents;
    std::vector<CustomMetric> depthStack;
    // The forest's top-level list only grows: it is scanned for script activity once, not per sample.
    uint32_t scannedTopLevel = 0;
    uint32_t lastScriptPosition = UINT32_MAX;
};

}
