// Telling where the telemetry listener listens.
#include "app/core/ListeningReport.h"

#include "telemetry/capture/TelemetryListener.h"

#include "kernel/Tessivar.h"

#include <cstdio>

namespace pelisca {

namespace {

// Wraps a Lua function: ReportListening stores it as the upvalue of this closure, which passes on
// the caller's arguments, drops the results and prints the port unless it is 0. Without a
// Telemetry table nothing is wrapped.
int StartListeningAndReport(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    // Two arguments make a top of 3 with the function below them, so 2 are passed.
    lua_call(L, lua_gettop(L) - 1, 0);
    if (const uint16_t port = telemetry::waitForTelemetryListener())
        std::fprintf(stderr, "listening on port %u\n", static_cast<unsigned>(port));
    return 0;
}

}

void ReportListening(lua_State* L)
{
    lua_getglobal(L, "Telemetry");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "startListening");
    lua_pushcclosure(L, StartListeningAndReport, 1);
    lua_setfield(L, -2, "startListening");
    lua_pop(L, 1);
}

}
