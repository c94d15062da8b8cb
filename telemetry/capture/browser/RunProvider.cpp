// The runs of a trace file, one per thread, and the writing of each trace event into its thread's run.
#include "telemetry/capture/browser/RunProvider.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/RunBuilderAttachment.h"
#include "telemetry/capture/browser/BrowserRun.h"
#include "telemetry/capture/browser/BrowserText.h"
#include "telemetry/capture/browser/BrowserTimes.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <sstream>
#include <string>

namespace telemetry {

TraceThreadRun::TraceThreadRun() = default;
TraceThreadRun::TraceThreadRun(TraceThreadRun&&) noexcept = default;
TraceThreadRun::~TraceThreadRun() = default;

RunProvider::~RunProvider()
{
    // Each builder is detached by its run index before it is destroyed, so no attachment is left
    // pointing at a dead builder.
    for (auto& [pid, threads] : threads_)
        for (auto& [tid, thread] : threads)
            if (thread.builder) {
                detachRunBuilder(thread.runIndex);
                thread.builder.reset();
            }
}

TraceThreadRun& RunProvider::builderForThread(double pid, double tid)
{
    // Compared as the maps compare keys, so a pid or tid that is not a number never matches.
    if (lastThread_ && !(pid < lastPid_) && !(lastPid_ < pid) && !(tid < lastTid_) && !(lastTid_ < tid))
        return *lastThread_;
    // Events of one thread often follow each other, so the last thread is remembered and the
    // lookup skipped. The pointer stays good because std::map never moves its elements.
    TraceThreadRun& thread = findOrAddThread(pid, tid);
    lastThread_ = &thread;
    lastPid_ = pid;
    lastTid_ = tid;
    return thread;
}

// The table is a shortcut in front of the maps, which own the threads; a thread found or created
// there is added once and found in the table afterwards.
TraceThreadRun& RunProvider::findOrAddThread(double pid, double tid)
{
    if (TraceThreadRun* known = threadTable_.find(pid, tid))
        return *known;
    TraceThreadRun& thread = findOrAddInMaps(pid, tid);
    threadTable_.add(pid, tid, &thread);
    return thread;
}

TraceThreadRun& RunProvider::findOrAddInMaps(double pid, double tid)
{
    std::map<double, TraceThreadRun>& threads = threads_[pid];
    const auto found = threads.find(tid);
    if (found != threads.end())
        return found->second;
    // Checked before the run is created, so reaching the limit leaves no half-made thread. Threads
    // already known returned above and can still take events.
    if (isOverMemoryLimitForNewThread())
        throw TraceMemoryLimitReached();

    NewBrowserRun created = createBrowserRun(true);
    TraceThreadRun thread;
    thread.runIndex = created.index;
    thread.database = created.database;
    thread.builder = std::move(created.builder);
    // Event ids belong to the provider's pool and the names written belong to the run's, so both
    // pools are needed, and the database has to be set first.
    thread.names = std::make_unique<TraceNames>(strings, markerTexts_, thread.database->strings);
    return threads.emplace(tid, std::move(thread)).first->second;
}

// Measures the working set on the first call and on every sixteenth after it; the calls between
// reuse the stored figure. The second check runs only when that figure is above the limit, so
// growth may be noticed up to fifteen threads late.
bool RunProvider::isOverMemoryLimitForNewThread()
{
    constexpr uint32_t threadsPerMeasure = 16;
    if (threadsSinceMeasure_ == 0)
        workingSet_ = getWorkingSetSize();
    threadsSinceMeasure_ = (threadsSinceMeasure_ + 1) % threadsPerMeasure;
    return workingSet_ > getMemoryLimit() && isOverMemoryLimit();  // judged afresh, what is kept free handed back
}

// The order is by pid and then tid, as the maps sort them, not the order in which the runs were
// created.
std::vector<int32_t> RunProvider::runIndices() const
{
    std::vector<int32_t> indices;
    for (const auto& [pid, threads] : threads_)
        for (const auto& [tid, thread] : threads)
            indices.push_back(static_cast<int32_t>(thread.runIndex));
    return indices;
}

std::string_view RunProvider::text(uint32_t id) const
{
    return strings.getStringOrEmpty(id);
}

void RunProvider::processTraceEvent(TraceThreadRun& thread, const TraceEvent& event)
{
    TelemetryDataBase& database = *thread.database;
    MetricForest& forest = database.forest;
    // Each thread counts from its own first event. Metadata events are passed over, so their
    // timestamps never become the zero point.
    if (!thread.hasTimeBase && event.ph != metadata_) {
        thread.timeBase = event.ts;
        thread.hasTimeBase = true;
    }
    const uint64_t time = traceTime(event.ts, thread.timeBase);
    if (event.ph == begin_) {
        forest.openSpan(time, thread.names->spanName(event), false);
        database.synthesizeMissingFrames = true;
    } else if (event.ph == end_) {
        // An end whose begin came before the trace started has no span to close.
        if (forest.getOpenSpan() != MetricForest::none)
            forest.closeSpan(time);
    } else if (event.ph == metadata_) {
        // Other kinds of metadata are ignored.
        if (event.name == threadName_)
            writeThreadName(thread, event);
    } else {
        // Every phase other than begin, end and metadata is recorded as a marker at its start
        // time.
        forest.addMarker(thread.names->markerName(event), time);
    }
}

// Process 1234 with a thread named "Main" gets the label "1234:Main". The name is looked up in the
// provider's pool, and the label is interned in the run's own, since an id means nothing in
// another pool.
void RunProvider::writeThreadName(TraceThreadRun& thread, const TraceEvent& event)
{
    TelemetryDataBase& database = *thread.database;
    std::ostringstream label;
    label << event.pid << ':' << text(event.args.name);
    const uint32_t labelId = internBrowserText(database.strings, label.str());
    database.movieNameId = labelId;
    // Written at the run's last time, not at the event's timestamp, which plays no part for
    // metadata. A later name event adds another value and replaces the run's name.
    database.forest.addStringValue(internString(database.strings, ".qvx.name"), labelId, database.forest.lastTime);
}

}
