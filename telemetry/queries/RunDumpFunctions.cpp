// TelemetryRun's dumps: the database and forest captured to a file, and the memory and content report.
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/TimeStampedName.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/CaptureDatabaseText.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/TelemetryRunFunctions.h"

#include "kernel/Tessivar.h"

#include <filesystem>
#include <fstream>

namespace telemetry::runlibrary {

namespace {

// Writes a run out as text while holding it shared, in two ways. One function writes the database
// to a path the script names and tells whether the file opened. The other picks a time-stamped
// file in the user's folder, fills it with memory figures and the metric tree, and returns
// nothing. Both streams close when they leave scope, before the run is unlocked.
constexpr bool shared = false;

std::ofstream openReport()
{
    const std::filesystem::path folder = getUserDirectory() / "PeliscaDocuments";
    // Does nothing when the folder exists; without it the stream could not open in a missing
    // folder.
    std::filesystem::create_directories(folder);
    return std::ofstream(folder / makeTimeStampedName("MetricForest", ".txt"), std::ios::out | std::ios::trunc);
}

void writeReport(std::ostream& out, Run& run)
{
    out << "LUA_DEBUG_MEMORY_TRACKING not enabled in TelemetryRunGlue\n\n";
    uint64_t total = 0;
    if (const std::shared_ptr<ITelemetryInputStream>& source = run.inputStream()) {
        total = source->getStreamedBytes();
        out << "Streaming: " << total << " bytes\n\n";
    }
    TelemetryDataBase& database = *run.database;
    out << "\n----- Database -----\n";
    // Writes its own lines and also returns the bytes for the grand total: 100 streamed, 500 here
    // and 50 from the builder end as 650.
    total += database.reportMemory(&out);
    out << "\n";
    database.dumpText(out, "\r\n");
    out << "\n";
    // Only a run still being fed has a builder; otherwise its section is left out.
    if (run.builder) {
        total += run.builder->reportMemory(out);
        out << "\n";
    }
    database.forest.dumpMetricTree(out, "\r\n", true, false);
    out << "Grand total: " << total << " bytes\n";
}

}

int captureDatabase(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        std::ofstream out(luaL_checkstring(L, 2), std::ios::binary | std::ios::trunc);
        if (out)
            writeCaptureDatabaseText(*run.database, out);
        // Reports the opening of the file, not the outcome of the writes.
        lua_pushboolean(L, bool(out.is_open()));
        return 1;
    });
}

int dumpMetricTree(lua_State* L)
{
    return withRun(L, shared, [](Run& run) {
        std::ofstream out = openReport();
        if (out)
            writeReport(out, run);
        return 0;
    });
}

}
