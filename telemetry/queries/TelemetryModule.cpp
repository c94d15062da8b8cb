// The Telemetry library's registration and its switch, limit, listener and test functions.
#include "telemetry/queries/TelemetryModule.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/CapturesNotKept.h"
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/RecoveredCaptures.h"
#include "telemetry/capture/StaleCaptureFiles.h"
#include "telemetry/capture/TelemetryListener.h"
#include "telemetry/capture/TelemetryLogging.h"
#include "telemetry/capture/browser/BrowserSession.h"
#include "telemetry/database/SampleAggregation.h"
#include "telemetry/queries/CaptureLossTable.h"
#include "telemetry/queries/MetricTables.h"
#include "telemetry/queries/ProgressMonitorUserdata.h"
#include "telemetry/queries/QuerySamplesLogging.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptNotifications.h"
#include "telemetry/queries/ScriptPumpHandlers.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/queries/TelemetryFileFunctions.h"

#include "app/host/Logging.h"

#include "kernel/Tessivar.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace telemetry {

namespace {

// Makes a Lua C function out of a plain void function. The action is a template argument, so each
// one gets its own function with a plain address for the table below, without a closure. Arguments
// from the script are ignored.
template <void (*Action)()>
int noArguments(lua_State*)
{
    Action();
    return 0;
}

// Stands behind names that scripts may still call: the call returns no values, where a missing
// entry would raise an error for calling nil.
int doNothing(lua_State*)
{
    return 0;
}

int startIn3DStandbyMode(lua_State* L)
{
    setStartInThreeDStandby(checkBooleanArg(L, 1));
    return 0;
}

int setDataLimitFunction(lua_State* L)
{
    setDataLimit(checkUInt64Arg(L, 1));
    return 0;
}

int setMemoryLimitFunction(lua_State* L)
{
    setMemoryLimit(checkUInt64Arg(L, 1));
    return 0;
}

int parseMetric(lua_State* L)
{
    // A negative result means no run and becomes nil. Run 0 is an id like the others and is pushed
    // as a number, which counts as true in Lua.
    const int32_t run = parseMetricGuarded(L);
    if (run < 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, lua_Number(run));
    return 1;
}

int numberOfRuns(lua_State* L)
{
    // The guard lives until the function returns, so the size is read from the list while it is
    // held.
    const ScriptListGuard guard(L, false);
    lua_pushnumber(L, lua_Number(guard.list().size()));
    return 1;
}

int startListening(lua_State* L)
{
    const lua_Integer port = luaL_checkinteger(L, 1);
    // Checked before the cast to 16 bits, which would wrap silently: 65536 would turn into 0, the
    // port that leaves the choice to the system, and -1 into 65535.
    luaL_argcheck(L, port >= 0 && port <= 65535, 1, "port out of range");
    const bool advertise = checkBooleanArg(L, 2);
    refuseNestedLock(L);
    startTelemetryListener(uint16_t(port), advertise);
    return 0;
}

// The port the listener accepts connections on (the system's choice when it was started on port 0); nil while none
// listens.
int listeningPort(lua_State* L)
{
    // Port 0 means here that there is no listener, so it takes the nil branch.
    if (const std::uint16_t port = waitForTelemetryListener())
        lua_pushinteger(L, port);
    else
        lua_pushnil(L);
    return 1;
}

int openWebkit(lua_State* L)
{
    // All three strings are checked before the session is opened, so a bad third argument leaves
    // nothing half done. They are read as C strings and end at the first zero byte.
    const char* debuggerUrl = luaL_checkstring(L, 1);
    const char* title = luaL_checkstring(L, 2);
    const char* pageUrl = luaL_checkstring(L, 3);
    refuseNestedLock(L);
    openBrowserSession(debuggerUrl, title, pageUrl);
    return 0;
}

// The recovered captures not told yet, as a list of paths (told from now on), the folder of recovered captures, the
// captures that could not be kept, as a list of {path = ..., reason = ...} (told from now on too), and by path what
// the captures cut by a failed write lack (CaptureLossTable.h); nothing while the captures of earlier runs are still
// being recovered.
int takeRecoveredCaptures(lua_State* L)
{
    // Must come before the two take calls below, which mark what they return as told. Returning
    // early leaves the captures untold, so a later call can still report them.
    if (staleCaptureSweepRunning())
        return 0;
    // Kept in a local because the paths are needed twice, for the list and for the loss records at
    // the end; a second take would not return them again.
    const std::vector<std::filesystem::path> told = takeUntoldRecoveredCaptures();
    lua_createtable(L, static_cast<int>(told.size()), 0);
    for (std::size_t i = 0; i < told.size(); ++i) {
        lua_pushstring(L, told[i].c_str());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_pushstring(L, recoveredCapturesPath().c_str());
    const std::vector<CaptureNotKept> notKept = takeCapturesNotKept();
    lua_createtable(L, static_cast<int>(notKept.size()), 0);
    for (std::size_t i = 0; i < notKept.size(); ++i) {
        // One entry with two named fields. lua_setfield pops the value it stores, so the entry is
        // on top again after each field, and lua_rawseti then moves it into the list below it.
        lua_createtable(L, 0, 2);
        lua_pushstring(L, notKept[i].path.c_str());
        lua_setfield(L, -2, "path");
        lua_pushstring(L, notKept[i].reason.c_str());
        lua_setfield(L, -2, "reason");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    // Keyed by the same path strings as the first list, so a script can look up a told capture
    // directly. A capture without a loss record gets no key, and the table is empty when none has
    // one.
    lua_newtable(L);
    for (const std::filesystem::path& capture : told) {
        if (const std::optional<CaptureLoss> loss = readCaptureLossRecord(capture)) {
            pushCaptureLoss(L, loss);
            lua_setfield(L, -2, capture.c_str());
        }
    }
    // The list of told paths, the folder, the list of captures not kept and the table of losses,
    // in the order they were pushed.
    return 4;
}

// The names are what the scripts see, the functions what they reach. luaL_register reads rows
// until the null name, so new rows go above the last one.
const luaL_Reg functions[] = {
    {"enableTelemetryLogging", noArguments<enableTelemetryLogging>},
    {"disableTelemetryLogging", noArguments<disableTelemetryLogging>},
    {"enableQuerySamplesLogging", noArguments<enableQuerySamplesLogging>},
    {"disableQuerySamplesLogging", noArguments<disableQuerySamplesLogging>},
    {"flagSamplesNotInsideAnZqMetric", noArguments<flagSamplesNotInsideAnZqMetric>},
    {"startIn3DStandbyMode", startIn3DStandbyMode},
    {"setDataLimit", setDataLimitFunction},
    {"setMemoryLimit", setMemoryLimitFunction},
    {"openTelemetryFile", openTelemetryFile},
    {"parseMetric", parseMetric},
    {"numberOfRuns", numberOfRuns},
    {"startListening", startListening},
    {"stopListening", noArguments<stopTelemetryListener>},
    {"listeningPort", listeningPort},
    {"triggerExceptionTest", doNothing},
    {"dumpLuaMallocs", noArguments<pelisca::DumpLuaMallocs>},
    {"addMetaData", addMetaData},
    {"openWebkit", openWebkit},
    {"takeRecoveredCaptures", takeRecoveredCaptures},
    {"crash1", doNothing},
    {"crash2", doNothing},
    {nullptr, nullptr},
};

}

void openTelemetryModule(lua_State* L)
{
    luaL_register(L, "Telemetry", functions);
    // luaL_register leaves the library table on the stack; popping it gives the caller the stack
    // back as it was.
    lua_pop(L, 1);
    registerProgressMonitorType(L);
    setNotificationState(L);
    // Installed last, once the state for the notifications is set.
    installMainThreadPumpHandlers(std::make_shared<ScriptPumpHandlers>());
}

// Undoes only setNotificationState. The global table and the registered type belong to the Lua
// state and go with it.
void closeTelemetryModule()
{
    clearNotificationState();
}

}
