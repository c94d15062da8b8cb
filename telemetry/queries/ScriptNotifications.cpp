// Notifications into the scripts: FeedHandler's callbacks and the global hooks, each in protected mode.
#include "telemetry/queries/ScriptNotifications.h"

#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/queries/ProgressMonitorUserdata.h"
#include "telemetry/queries/ScriptCallbacks.h"
#include "telemetry/queries/ScriptValues.h"

#include "app/host/TestEnvironment.h"
#include "platform/consolelog/ConsoleLog.h"

#include "kernel/Tessivar.h"


namespace telemetry {

namespace {

// Carries native events into the scripts through one registered Lua state. Setting the state
// switches the notifications on and clearing it turns them into no-ops; the pointer is only
// borrowed. Each notification first checks the state and reserves stack space, then pushes its
// arguments and makes a protected call, and StackTop removes whatever is left over.
lua_State* notificationState = nullptr;

// Enough for the largest use here: notifyScriptNewRun keeps five values on the stack and
// callProtected briefly adds two, which makes seven.
constexpr int notificationStackSlots = 10;

// Whether the run has a builder in 3D standby, and the kind of source it comes from.
struct RunTraits {
    // These defaults are also the answer when the run is not found.
    bool inThreeDStandby = false;
    const char* type = "vintar";
};

RunTraits runTraits(int32_t run)
{
    RunTraits traits;
    // The guard ends with this function, so the run is not held while the script handler runs.
    RunGuard guard(uint32_t(run), false);
    if (const Run* found = guard.run()) {
        traits.inThreeDStandby = found->builder && found->builder->isInThreeDStandby();
        const RunKind kind = found->database->runKind;
        // The trace flag is tested first, so a run with both flags set counts as tracing.
        traits.type = kind.isTraceRun ? "tracing" : kind.isBrowserRun ? "webkit" : "vintar";
    }
    return traits;
}

void pushRunIndex(lua_State* L, int32_t run)
{
    // Run indexes are passed on without the shift by one that frames get; the unsigned cast keeps
    // the number from being negative.
    lua_pushnumber(L, lua_Number(uint32_t(run)));
}

// Logs the error on top of the stack as the failure of `function`.
void logScriptFailure(lua_State* L, const char* function)
{
    platform::LogMessageWithStack(std::string(function) + ": " + scriptErrorText(L));
}

// Restores the stack top on every path.
class StackTop {
public:
    explicit StackTop(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    ~StackTop() { lua_settop(L_, top_); }
    StackTop(const StackTop&) = delete;
    StackTop& operator=(const StackTop&) = delete;

private:
    lua_State* L_;
    int top_;
};

}

void setNotificationState(lua_State* L)
{
    notificationState = L;
}

void clearNotificationState()
{
    notificationState = nullptr;
}

void notifyScriptNewRun(int32_t run, panels::IProgressMonitor* monitor)
{
    lua_State* L = notificationState;
    if (!L || !lua_checkstack(L, notificationStackSlots))
        return;
    const RunTraits traits = runTraits(run);
    StackTop top(L);
    if (monitor)
        pushProgressMonitor(L, monitor);
    else
        lua_pushnil(L);
    // Remembers the original's position. The call consumes the copy pushed below, so the original
    // is still there to be expired.
    const int lent = lua_gettop(L);
    pushRunIndex(L, run);
    lua_pushvalue(L, lent);
    lua_pushboolean(L, traits.inThreeDStandby);
    lua_pushstring(L, traits.type);
    if (callFeedHandler(L, "notifyNewRun", 4, 0) != 0)
        logScriptFailure(L, "FeedHandler.notifyNewRun");
    // The script may have kept the monitor value, so it is expired once the call returns, even if
    // the handler failed.
    if (monitor)
        expireProgressMonitor(L, lent);
}

void notifyScriptTelemetryListeners(int32_t run, const char* name, const TelemetryEventValue& value)
{
    lua_State* L = notificationState;
    if (!L || !lua_checkstack(L, notificationStackSlots))
        return;
    StackTop top(L);
    pushRunIndex(L, run);
    lua_pushstring(L, name);
    pushEventValue(L, value);
    if (callFeedHandler(L, "notifyTelemetryListeners", 3, 0) != 0)
        logScriptFailure(L, "FeedHandler.notifyTelemetryListeners");
}

void notifyScriptUnitTestException(const std::string& text)
{
    lua_State* L = notificationState;
    // Outside a unit test environment the text is dropped without calling the scripts.
    if (!L || !pelisca::isUnitTestEnvironment() || !lua_checkstack(L, notificationStackSlots))
        return;
    StackTop top(L);
    lua_pushlstring(L, text.data(), text.size());
    // The status is ignored: a failing hook is not logged, and StackTop discards its error
    // message.
    callGlobalFunction(L, "Unittests_handleException", 1, 0);
}

// An empty string covers several cases: no state, no stack space, a failed call or a result of the
// wrong type.
std::string requestClientConfigFromScript()
{
    lua_State* L = notificationState;
    if (!L || !lua_checkstack(L, notificationStackSlots))
        return {};
    StackTop top(L);
    if (callGlobalFunction(L, "Optimize_notifyClientConfigRequest", 0, 1) != 0) {
        logScriptFailure(L, "Optimize_notifyClientConfigRequest");
        return {};
    }
    // lua_isstring also accepts a number, which lua_tolstring then converts to text.
    if (!lua_isstring(L, -1)) {
        platform::LogMessageWithStack("Optimize_notifyClientConfigRequest: the result is not a string");
        return {};
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // The copy is made before StackTop pops the result, which owns the characters.
    return std::string(text, length);
}

}
