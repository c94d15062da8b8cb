// The database builder's stream clock, span exits and values, and the names it handles itself.
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include "telemetry/capture/MetricsLoggerBase.h"
#include "telemetry/capture/TelemetryLogging.h"
#include "telemetry/database/MyThreeDCollapserHost.h"
#include "telemetry/database/NumberConversions.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/threed/CommandArena.h"

#include "platform/consolelog/ConsoleLog.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace telemetry {

// Turns the decoded metrics of a stream into pending values and spans, stamped by a running clock.
// Time metrics and span exits carry a delta that moves the clock; other values take the time it
// stands at, so calls must come in stream order. Traits cached by name id let ordinary names be
// recorded by a short path, while the rest go through longer methods that write the metric log and
// update database or sampler state before recording. Rectangles and arrays go into database
// stores, and their pending records hold an index.
TelemetryDataBaseBuilder::TelemetryDataBaseBuilder(TelemetryDataBase& db, bool startInThreeDStandby,
                                                   ThreeDCollapserFactory factory)
    : database(db),
      metricsLogger(createTelemetryMetricsLogger()),
      names(db.strings),
      highestBuilderName(names.highest()),
      inStandby(startInThreeDStandby),
      collapserFactory(factory ? std::move(factory) : &quelt3d::IThreeDCollapser::create),
      activeCommandArena(&db.commandArena)
{
    // The method id UINT32_MAX is given the stack overflow name before the stream can bring method
    // names of its own.
    methodNameMap.emplace(UINT32_MAX, database.stackOverflowNameId);
    if (startInThreeDStandby) {
        // In standby, new 3D commands are allocated from an arena the builder owns, which keeps
        // them out of the database's arena.
        ownCommandArena = std::make_unique<CommandArena>();
        activeCommandArena = ownCommandArena.get();
        database.startedInThreeDStandby = true;
    }
}

// The collapser goes before its host; what is still pending is dropped.
TelemetryDataBaseBuilder::~TelemetryDataBaseBuilder() = default;

namespace {

[[noreturn]] void rejectClockOverflow(uint64_t delta, uint64_t streamTime)
{
    throw UnparsableTelemetryData("a time delta of " + std::to_string(delta) + " microseconds after "
                                  + std::to_string(streamTime) + " overflows the stream clock");
}

}

inline void TelemetryDataBaseBuilder::advanceClock(uint64_t delta)
{
    // Compares with the room left instead of adding first, since an unsigned sum would wrap
    // unnoticed. With the clock 5 below UINT64_MAX, a delta of 5 passes and 6 throws, leaving the
    // clock unchanged.
    if (delta > UINT64_MAX - streamTime)
        rejectClockOverflow(delta, streamTime);
    streamTime += delta;
}

inline void TelemetryDataBaseBuilder::recordValue(uint32_t name, PendingKind kind, uint64_t value, uint64_t time)
{
    // The frame step runs before the append, so it sees the pending values without this entry.
    if (name == names.enter)
        frameEntryStep();
    pendingValues.append(name, kind, value, time);
    noteSegmentStart(name, time);
}

const char* TelemetryDataBaseBuilder::nameText(uint32_t name) const
{
    return database.strings.getStringOrEmpty(name);
}

void TelemetryDataBaseBuilder::logSpanValue(uint32_t name, uint64_t span, PendingKind kind, uint64_t value)
{
    // Undoes the packing of the addSpan...Value methods: the low 32 bits are an integer or a
    // string id, and a real is kept as its bits. Rectangles are logged by addSpanRectangleValue
    // instead.
    if (kind == PendingKind::integer)
        metricsLogger->logSpanInt(nameText(name), span, streamTime, int32_t(value));
    else if (kind == PendingKind::boolean)
        metricsLogger->logSpanBool(nameText(name), span, streamTime, value != 0);
    else if (kind == PendingKind::real)
        metricsLogger->logSpanDouble(nameText(name), span, streamTime, bitsToDouble(value));
    else if (kind == PendingKind::string)
        metricsLogger->logSpanString(nameText(name), span, streamTime, nameText(uint32_t(value)));
}

namespace {

// Names that start with ".test." (or are a prefix of it, the empty name included) are test spans.
bool isTestSpanName(const char* text)
{
    static constexpr char testPrefix[] = ".test.";
    // Stopping at the end of the text both prevents reading past it and makes a mere prefix match:
    // ".te" counts as a test span, while ".text" fails at the "x".
    for (size_t i = 0; i < sizeof testPrefix - 1 && text[i] != '\0'; ++i)
        if (text[i] != testPrefix[i])
            return false;
    return true;
}

}

// Decided once per name id: a span of an id the pool does not hold is ignored.
uint8_t TelemetryDataBaseBuilder::decideNameTraits(uint32_t name)
{
    const char* text = database.strings.getString(name);
    uint8_t traits = nameDecided;
    if (!text || isTestSpanName(text))
        traits |= ignoredSpanName;
    if (name <= highestBuilderName && names.contains(name))
        traits |= builderName;
    // The result is cached and not revisited, so a segment list must have its marker name before
    // that name's first record.
    for (const SegmentList& list : database.segmentLists)
        if (list.markerNameId == name)
            traits |= segmentMarkerName;
    // An id without a string is not cached: it cannot make the table grow, and it is decided
    // afresh if it comes again.
    if (!text)
        return traits;
    // At least doubling the table keeps resizes rare as names keep arriving. New entries are 0,
    // which means undecided.
    if (name >= nameTraitTable.size())
        nameTraitTable.resize(std::max<size_t>(database.strings.count(), 2 * nameTraitTable.size()), 0);
    nameTraitTable[name] = traits;
    return traits;
}

// A span longer than the stream so far is kept at zero length, and the forest marked as not valid.
uint64_t TelemetryDataBaseBuilder::dropSpanLongerThanStream(uint64_t span)
{
    platform::WriteConsoleLogLine("TelemetryDataBaseBuilder::addPendingSpanExit - span " + std::to_string(span)
                                  + " duration too long, time " + std::to_string(streamTime));
    database.forest.dataValid = false;
    return 0;
}

inline void TelemetryDataBaseBuilder::noteSegmentStart(uint32_t name, uint64_t time)
{
    // For recorded values this lookup is also what decides a new name, so that its next value can
    // take the short path of recordPlainValue.
    if (nameTraits(name) & segmentMarkerName)
        markSegmentStart(name, time);
}

void TelemetryDataBaseBuilder::markSegmentStart(uint32_t name, uint64_t time)
{
    database.addSegmentStartTime(name, time);
    // standbyExitFrame is 0 unless an exit at a given frame was requested, so frame markers
    // otherwise need no further step.
    if (name == names.frame && standbyExitFrame != 0)
        frameMarkerStep(time);
}

// A span that starts before the previous one ends makes the flush order span starts and ends.
inline void TelemetryDataBaseBuilder::noteSpanStart(uint64_t start)
{
    // Spans are appended at their exit, so an inner span from 120 to 180 comes before its outer
    // one from 100 to 200; as 100 is below 180, the flag is set. A span starting exactly at 180
    // only follows the inner one and does not set it.
    if (!pendingSpans.empty() && start < pendingSpans.back().end)
        pendingSpansNest = true;
}

// The span is decided on once per name: ignored, or kept and perhaps marking a segment's start.
inline PendingSpan* TelemetryDataBaseBuilder::addPendingSpanExit(uint32_t name, uint64_t span, PendingKind kind,
                                                                 uint64_t value)
{
    const uint8_t traits = nameTraits(name);
    if (traits & ignoredSpanName)
        return nullptr;
    // Must come before the subtraction, which would wrap for a span longer than the clock. With
    // the clock at 1000, a span of 300 starts at 700, and one of 1200 is cut to 0 and starts at
    // 1000.
    if (streamTime < span)
        span = dropSpanLongerThanStream(span);
    const uint64_t start = streamTime - span;
    noteSpanStart(start);
    PendingSpan& pending = pendingSpans.append(name, kind, value, start, streamTime);
    if (traits & segmentMarkerName)
        markSegmentStart(name, start);
    return &pending;
}

// Most spans are of a plain name, fit the clock and the record storage: recorded without a call.
void TelemetryDataBaseBuilder::addSpan(uint32_t name, uint64_t span, uint64_t delta)
{
    // The sum may wrap, which the test end >= delta detects. Nothing is changed until all
    // conditions hold, so addAnySpan can start again from the same clock and report the overflow.
    const uint64_t end = streamTime + delta;
    // Equality with nameDecided alone rules out undecided names (0) as well as ignored, segment
    // marker and builder names, all of which need the longer path.
    if (end >= delta && span <= end && !metricsLogger && knownNameTraits(name) == nameDecided
        && pendingSpans.hasRoom()) {
        streamTime = end;
        const uint64_t start = end - span;
        noteSpanStart(start);
        pendingSpans.appendIntoRoom(name, PendingKind::noValue, 0, start, end);
        return;
    }
    addAnySpan(name, span, delta);
}

void TelemetryDataBaseBuilder::addAnySpan(uint32_t name, uint64_t span, uint64_t delta)
{
    // The clock moves first because a span's delta leads to its exit, the time used by both the
    // log and the record.
    advanceClock(delta);
    if (metricsLogger)
        metricsLogger->logSpan(nameText(name), span, streamTime);
    // This name is kept as an integer value of 0 at the exit time, not as a span, so its duration
    // is not recorded.
    if (name == names.pordashPresent) {
        addIntValue(name, 0);
        return;
    }
    addPendingSpanExit(name, span, PendingKind::noValue, 0);
}

void TelemetryDataBaseBuilder::addSpanWithValue(uint32_t name, uint64_t span, uint64_t delta, PendingKind kind,
                                                uint64_t value)
{
    advanceClock(delta);
    if (metricsLogger)
        logSpanValue(name, span, kind, value);
    addPendingSpanExit(name, span, kind, value);
}

void TelemetryDataBaseBuilder::addSpanIntValue(uint32_t name, uint64_t span, uint64_t delta, int32_t value)
{
    // Going through uint32_t avoids sign extension into the upper half: -1 is stored as
    // 0xFFFFFFFF, and the cast to int32_t in logSpanValue gives -1 again.
    addSpanWithValue(name, span, delta, PendingKind::integer, uint32_t(value));
}

void TelemetryDataBaseBuilder::addSpanBoolValue(uint32_t name, uint64_t span, uint64_t delta, bool value)
{
    addSpanWithValue(name, span, delta, PendingKind::boolean, value ? 1 : 0);
}

void TelemetryDataBaseBuilder::addSpanDoubleValue(uint32_t name, uint64_t span, uint64_t delta, double value)
{
    addSpanWithValue(name, span, delta, PendingKind::real, doubleBits(value));
}

void TelemetryDataBaseBuilder::addSpanStringValue(uint32_t name, uint64_t span, uint64_t delta, uint32_t stringId)
{
    addSpanWithValue(name, span, delta, PendingKind::string, stringId);
}

void TelemetryDataBaseBuilder::addSpanRectangleValue(uint32_t name, uint64_t span, uint64_t delta,
                                                     const RectangleRecord& rectangle)
{
    advanceClock(delta);
    if (metricsLogger)
        metricsLogger->logSpanRectangle(nameText(name), span, streamTime, rectangle, database.strings);
    // The rectangle is stored only once the span is accepted, so an ignored name leaves none
    // behind in the database. The index is filled in at once, while the pointer is still valid.
    if (PendingSpan* added = addPendingSpanExit(name, span, PendingKind::rectangle, 0))
        added->value = storeRectangle(rectangle);
}

uint32_t TelemetryDataBaseBuilder::storeRectangle(const RectangleRecord& rectangle)
{
    const uint32_t index = database.rectangles.size();
    database.rectangles.append() = rectangle;
    return index;
}

void TelemetryDataBaseBuilder::addTime(uint32_t name, uint64_t delta)
{
    advanceClock(delta);
    if (metricsLogger)
        metricsLogger->logTime(nameText(name), streamTime);
    if (workerPollName == 0)
        workerPollName = internString(database.strings, ".player.workerpoll");
    // Only remembers the time and records nothing; the profEnterName string that comes later is
    // recorded at this time.
    if (name == names.profEnterTime) {
        profEnterTime = streamTime;
        return;
    }
    recordValue(name, name == names.profExitTime ? PendingKind::profExit : PendingKind::marker, 0);
    // Runs after the poll's own marker has been recorded, so the marker is already pending when
    // synthetic frames are added.
    if (name == workerPollName)
        addSyntheticFrames();
}

void TelemetryDataBaseBuilder::addIntValue(uint32_t name, int32_t value)
{
    // The short path refuses a name's first value, since its traits are still undecided; the
    // longer path decides them. A name ignored as a span is not refused here, because its plain
    // values are still kept.
    if (!recordPlainValue(name, PendingKind::integer, uint32_t(value)))
        addAnyIntValue(name, value);
}

void TelemetryDataBaseBuilder::addAnyIntValue(uint32_t name, int32_t value)
{
    if (metricsLogger)
        metricsLogger->logInt(nameText(name), value, streamTime);
    if (name == names.playerRoot)
        database.playerRoot = uint32_t(value);
    // Values taken as sampler state end here without a pending record, though they have already
    // been written to the metric log.
    if (updateSamplerState(name, value))
        return;
    if (name == names.collapserPlayerVersion)
        collapserPlayerVersion = value;
    recordValue(name, PendingKind::integer, uint32_t(value));
}

void TelemetryDataBaseBuilder::addBoolValue(uint32_t name, bool value)
{
    if (metricsLogger)
        metricsLogger->logBool(nameText(name), value, streamTime);
    if (name == names.playerPause) {
        setTargetStatus("pause", {StatusValue::boolean, value ? 1 : 0});
        postStatusChange();
    }
    recordValue(name, PendingKind::boolean, value ? 1 : 0);
}

void TelemetryDataBaseBuilder::addDoubleValue(uint32_t name, double value)
{
    if (!recordPlainValue(name, PendingKind::real, doubleBits(value)))
        addAnyDoubleValue(name, value);
}

void TelemetryDataBaseBuilder::addAnyDoubleValue(uint32_t name, double value)
{
    if (metricsLogger)
        metricsLogger->logDouble(nameText(name), value, streamTime);
    // The names tested here only update state and leave no pending value of their own; just the
    // last branch records one.
    if (name == names.playerRoot)
        database.playerRoot = saturatingUnsigned<uint32_t>(value);
    else if (name == names.nextSampleTime)
        sampler.nextSampleTime = saturatingUnsigned<uint64_t>(value);
    else if (name == names.nextSampleTickTime)
        addTickTime(saturatingUnsigned<uint64_t>(value));
    else
        recordValue(name, PendingKind::real, doubleBits(value));
}

void TelemetryDataBaseBuilder::addStringValue(uint32_t name, uint32_t stringId)
{
    if (!recordPlainValue(name, PendingKind::string, stringId))
        addAnyStringValue(name, stringId);
}

void TelemetryDataBaseBuilder::addAnyStringValue(uint32_t name, uint32_t stringId)
{
    if (metricsLogger)
        metricsLogger->logString(nameText(name), nameText(stringId), streamTime);
    // Samples and method names are handed to their own handlers and do not become pending string
    // values.
    if (name == names.samplerSample)
        return addSamplesFromHexText(stringId);
    if (name == names.methodNameMap)
        return addMethodNameText(stringId);
    // Uses the time saved by addTime instead of the current clock, so this value can be earlier
    // than the ones pending before it.
    if (name == names.profEnterName)
        return recordValue(name, PendingKind::profEnter, stringId, profEnterTime);

    // The names in this chain update a status or a database field and are then still recorded as
    // ordinary strings below.
    if (name == names.categoryEnable || name == names.categoryDisable)
        updateCategoryStatus(stringId, "_enable", name == names.categoryEnable);
    else if (name == names.categoryStart || name == names.categoryStop)
        updateCategoryStatus(stringId, "_start", name == names.categoryStart);
    else if (name == names.telemetryVersion)
        updateTelemetryVersion(stringId);
    else if (name == names.movieName)
        database.movieNameId = stringId;
    else if (name == names.movieDisplayName)
        database.movieDisplayNameId = stringId;
    else if (name == names.playerVersion)
        storePlayerVersion(stringId);
    recordValue(name, PendingKind::string, stringId);
}

void TelemetryDataBaseBuilder::addRectangleValue(uint32_t name, const RectangleRecord& rectangle)
{
    if (metricsLogger)
        metricsLogger->logRectangle(nameText(name), rectangle, database.strings, streamTime);
    // Stored before anything else because both the bitmap entry, keyed by the rectangle's id, and
    // the pending value refer to it by index.
    const uint32_t index = storeRectangle(rectangle);
    if (name == database.bitmapDataNameId)
        database.setBitmapDataEntry(rectangle.id, index);
    recordValue(name, PendingKind::rectangle, index);
}

void TelemetryDataBaseBuilder::addUintArrayValue(uint32_t name, const uint32_t* elements, uint32_t length)
{
    if (metricsLogger)
        metricsLogger->logUintVector(nameText(name), elements, length, streamTime);
    if (name == names.samplerSample)
        return addSamplesFromStack(elements, length);
    if (name == names.stackIdMap)
        return addAllocationStacks(elements, length);
    // Longer arrays are dropped whole, not cut. The check follows the sample and stack cases, so
    // this limit does not apply to them.
    if (length > maxRecordedArrayLength)
        return;
    // The length is stored in front of the elements, so one index is enough to read the array
    // back: {7, 8, 9} takes four slots holding 3, 7, 8, 9. The copy writes through a plain
    // pointer, so the reserved slots must be contiguous.
    const uint32_t index = database.uintArrays.reserve(length + 1);
    database.uintArrays.at(index) = length;
    std::copy_n(elements, length, &database.uintArrays.at(index) + 1);
    recordValue(name, PendingKind::uintArray, index);
}

void TelemetryDataBaseBuilder::addStringList(uint32_t name, const char* bytes, uint32_t length)
{
    // strnlen keeps the read within length when the bytes hold no terminator. The log gets the
    // text up to the first zero byte, while addMethodNameList receives the full length.
    if (metricsLogger)
        metricsLogger->logString(nameText(name), std::string_view(bytes, strnlen(bytes, length)), streamTime);
    if (name == names.methodNameMap)
        addMethodNameList(bytes, length);
}

void TelemetryDataBaseBuilder::addDoubleVectorValue(uint32_t name, const double* values, uint32_t count)
{
    // Double vectors go to the metric log only; without a log the call has no effect, and no
    // pending record is made.
    if (metricsLogger)
        metricsLogger->logDoubleVector(nameText(name), values, count, streamTime);
}

}
