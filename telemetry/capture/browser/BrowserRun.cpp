// Making and closing the runs of browser connections, browser capture files and trace files.
#include "telemetry/capture/browser/BrowserRun.h"

#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"

namespace telemetry {

namespace {

void recordString(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database, const char* name,
                  const char* value)
{
    // Interned once, so that the builder and the forest refer to the value by the same ids.
    const uint32_t nameId = internString(database.strings, name);
    const uint32_t valueId = internString(database.strings, value);
    builder.addStringValue(nameId, valueId);
    database.forest.addStringValue(nameId, valueId, database.forest.lastTime);
}

void recordInt(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database, const char* name, int32_t value)
{
    const uint32_t nameId = internString(database.strings, name);
    builder.addIntValue(nameId, value);
    database.forest.addIntValue(nameId, value, database.forest.lastTime);
}

}

NewBrowserRun::NewBrowserRun(uint32_t runIndex, TelemetryDataBase* runDatabase)
    : index(runIndex), database(runDatabase)
{
}

// Defaulted here and not in the header, where the builder is only a forward declaration:
// unique_ptr needs the complete type to delete it.
NewBrowserRun::NewBrowserRun(NewBrowserRun&&) noexcept = default;
NewBrowserRun::~NewBrowserRun() = default;

NewBrowserRun createBrowserRun(bool traceRun)
{
    uint32_t index;
    {
        // The list's lock covers just the adding and is released before the run's own guard is
        // taken.
        RunListGuard list(true);
        index = list.list().addRun();
    }
    RunGuard guard(index, true);
    Run& run = *guard.run();
    // The database pointer is borrowed from the run and is good only as long as the run exists.
    NewBrowserRun created(index, run.database.get());
    if (traceRun) {
        created.database->runKind.isTraceRun = true;
        // prepareLoadedRun refuses a run while this is false, so a trace thread that never begins
        // a span is closed after loading.
        created.database->synthesizeMissingFrames = false;
    }
    created.builder = std::make_unique<TelemetryDataBaseBuilder>(*created.database, false);
    // The run gets a plain pointer while `created` owns the builder. Moving `created` leaves the
    // builder at its address, but whoever ends up owning it must detach it from the run before
    // destroying it.
    run.builder = created.builder.get();
    setUpBrowserRun(*created.builder, *created.database);
    return created;
}

void closeRuns(const std::vector<int32_t>& runs)
{
    RunListGuard list(true);
    // Without the test, -1 would be cast to 4294967295 and passed on as a run index.
    for (const int32_t run : runs)
        if (run != -1)
            list.list().closeRun(static_cast<uint32_t>(run));
}

void setUpBrowserRun(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database)
{
    database.runKind.isBrowserRun = true;
    database.forest.outOfOrderTimesOK = true;
    recordString(builder, database, ".tlm.version", "3,0");
    recordString(builder, database, ".player.type", "Webkit");
    // Equals 1000000 / 60 cut to a whole number, which is also where addSyntheticFrames starts its
    // first frame.
    recordInt(builder, database, ".qvx.rate", 16666);
    recordString(builder, database, ".tlm.category.enable", "sampler");
    recordString(builder, database, ".tlm.category.start", "sampler");
    recordInt(builder, database, ".qvx.vm", 3);
}

}
