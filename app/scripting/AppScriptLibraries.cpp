// The program's script libraries in their order of registration.
#include "app/scripting/AppScriptLibraries.h"

#include "app/host/GeneralLibrary.h"
#include "app/host/Logging.h"

#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/TelemetryListener.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/TelemetryModule.h"
#include "telemetry/queries/TelemetryRunGlue.h"
#include "telemetry/threed/ReplayEngine.h"

#include "kernel/Tessivar.h"

namespace pelisca {

// Starts the logging and the main thread's executor, opens the script libraries on one Lua state,
// and takes their shared parts down again. The stack is cut back to its entry height before the
// translator receives the state and once more after the replay library, so values left by the
// opening calls do not pile up. Teardown goes from the replay threads through the capture sources
// and the telemetry module to the translator's state.
void RegisterAppScriptLibraries(lua_State* L, const AppScriptHost& host)
{
    const int top = lua_gettop(L);
    if (host.startLogging)
        InitLogging();
    telemetry::installMainThreadExecutor(host.mainThread);
    if (host.openGeneral)
        host.openGeneral(L);
    else
        OpenGeneralLibrary(L, {host.mainThread, host.debugMenu});
    telemetry::openTelemetryModule(L);
    telemetry::openTelemetryRunLibrary(L);
    telemetry::registerQueryTreeType(L);
    lua_settop(L, top);
    telemetry::setFriendlyNameScriptState(L);
    telemetry::registerQuelt3DReplayEngine(L, host.makeImage);
    lua_settop(L, top);
}

void UnregisterAppScriptLibraries()
{
    telemetry::shutdownReplayThreads();
    telemetry::shutdownCaptureSources();
    telemetry::closeTelemetryModule();
    telemetry::clearFriendlyNameScriptState();
}

}
