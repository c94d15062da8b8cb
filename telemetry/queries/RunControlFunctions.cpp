// TelemetryRun's control and information functions: 3D standby, frames, status, activity, closing.
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptStatistics.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/queries/TelemetryRunFunctions.h"

#include "kernel/Tessivar.h"

#include <algorithm>

namespace telemetry::runlibrary {

namespace {

// Answers script questions about one run and carries out its control commands. Nearly all of the
// functions go through withRun, which locks the run named by argument 1, gives a single nil when
// no such run is open, and otherwise returns the count of results the body pushed. Closing works
// on the run list instead, and the last function touches neither.
constexpr bool shared = false;
constexpr bool exclusive = true;

// Below this much categorised time a run counts as trivial.
constexpr uint64_t trivialRunTime = 10000;

void pushStringOrNil(lua_State* L, const StringPool& strings, uint32_t id)
{
    // Id 0 stands for no string and gives nil, which a script can tell apart from an empty text.
    if (id == 0)
        lua_pushnil(L);
    else
        lua_pushstring(L, strings.getStringOrEmpty(id));
}

void pushStatusValue(lua_State* L, const StatusValue& value)
{
    switch (value.type) {
    case StatusValue::integer:
        lua_pushnumber(L, lua_Number(value.value));
        break;
    case StatusValue::boolean:
        lua_pushboolean(L, value.value != 0);
        break;
    // A value of another type becomes nil, and setting nil in queryTargetAppStatus leaves that
    // name out of the table.
    default:
        lua_pushnil(L);
        break;
    }
}

}

// A run no longer fed has no builder, and a builder out of standby stays out.
int exit3DStandbyMode(lua_State* L)
{
    return withRun(L, exclusive, [](Run& run) {
        if (run.builder && run.builder->isInThreeDStandby())
            run.builder->exitThreeDStandby();
        return 0;
    });
}

int get3DStandbyModeInfo(lua_State* L)
{
    return withRun(L, exclusive, [L](Run& run) {
        const TelemetryDataBase& database = *run.database;
        lua_pushboolean(L, database.startedInThreeDStandby);
        lua_pushboolean(L, database.leftThreeDStandby);
        // The time is 0 until standby was left, so the second result tells whether it means
        // anything.
        pushUInt64(L, database.leftThreeDStandby ? database.standbyExitTime : 0);
        return 3;
    });
}

int getFilteringInfo(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const TelemetryDataBase& database = *run.database;
        pushStringOrNil(L, database.strings, database.movieNameId);
        pushStringOrNil(L, database.strings, database.movieDisplayNameId);
        // UINT64_MAX marks a player root that is not set.
        if (database.playerRoot == UINT64_MAX)
            lua_pushnil(L);
        else
            pushUInt64(L, database.playerRoot);
        return 3;
    });
}

int getFrameAtTime(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const uint64_t time = checkUInt64Arg(L, 2);
        // Widened before 1 is added, so the largest 32-bit frame cannot overflow; the 0-based
        // frame 0 reaches the script as 1.
        lua_pushnumber(L, lua_Number(int64_t(run.database->getFrameAtTime(time)) + 1));
        return 1;
    });
}

int numberOfFrames(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const int32_t markers = run.database->getFrameCount();
        const bool hasMetrics = run.database->forest.getTopLevelCount() > 0;
        lua_pushnumber(L, run.database->getShownFrameCount());
        // True when at least three frame markers exist but the forest has no top-level node. It
        // tests the raw marker count, not the shown count pushed as the first result.
        lua_pushboolean(L, markers >= 3 && !hasMetrics);
        return 2;
    });
}

int queryTargetAppStatus(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const TelemetryDataBase& database = *run.database;
        // The size is only a hint for preallocation, capped because lua_createtable takes an int.
        lua_createtable(L, 0, int(std::min<size_t>(database.targetAppStatus.size(), INT32_MAX)));
        for (const auto& [nameId, value] : database.targetAppStatus) {
            lua_pushstring(L, database.strings.getStringOrEmpty(nameId));
            pushStatusValue(L, value);
            lua_rawset(L, -3);
        }
        return 1;
    });
}

int closeRun(lua_State* L)
{
    // Read before the lock is taken, so a bad argument raises its error with nothing held.
    const uint32_t id = checkRunId(L);
    // Closing changes the list itself, so it needs the list exclusively; withRun would hold the
    // list only shared.
    const ScriptListGuard guard(L, true);
    guard.list().closeRun(id);
    return 0;
}

int stopRun(lua_State* L)
{
    return withRun(L, exclusive, [](Run& run) {
        run.stop();
        return 0;
    });
}

int isRunActive(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        lua_pushboolean(L, run.isActive());
        return 1;
    });
}

int isTrivial(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        TelemetryDataBase& database = *run.database;
        // The last frame lies two below the marker count: 5 markers give 0 to 3. With none or one
        // the clamp keeps the range at frame 0 instead of a negative one.
        const int32_t last = std::max(database.getFrameCount() - 2, 0);
        const FrameStatisticsRecord record =
            scriptFrameStatistics(database, 0, last, ValueSummary::current, ValueSummary::current, true);
        // The limit itself is not trivial: a sum of 9999 gives true, 10000 gives false. Without a
        // statistics record the answer is nil.
        if (record)
            lua_pushboolean(L, record->sumTime < trivialRunTime);
        else
            lua_pushnil(L);
        return 1;
    });
}

// Accepts any arguments, takes no lock and gives no results.
int doNothing(lua_State*)
{
    return 0;
}

}
