// Making and closing the runs of browser connections, browser capture files and trace files.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace telemetry {

class TelemetryDataBase;
class TelemetryDataBaseBuilder;

// A new run of the process list with its builder, which is attached to the run and owned by the
// caller until it is detached.
struct NewBrowserRun {
    uint32_t index;
    TelemetryDataBase* database;
    std::unique_ptr<TelemetryDataBaseBuilder> builder;

    NewBrowserRun(uint32_t runIndex, TelemetryDataBase* runDatabase);
    NewBrowserRun(NewBrowserRun&&) noexcept;
    ~NewBrowserRun();
};

// Adds a run, gives it a builder (not in 3D standby) and sets it up as a browser run. A trace
// run is marked as one and counts as without spans until its first span begins.
NewBrowserRun createBrowserRun(bool traceRun);

// Marks the run as a browser run, lets its forest accept earlier times, and records its telemetry
// version, player type, frame rate, sampler categories and virtual machine, each through the
// builder and as a value node. Caller holds the run's lock exclusively.
void setUpBrowserRun(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database);

// Closes each run of the list; -1 entries are skipped.
void closeRuns(const std::vector<int32_t>& runs);

}
