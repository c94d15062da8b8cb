// The program's native script libraries, registered on its script state in the program's order.
#pragma once

#include "telemetry/threed/ReplayEngineLibrary.h"

#include "platform/executor/Executor.h"

#include <functional>
#include <memory>

struct lua_State;

namespace pelisca {

struct AppScriptHost {
    // Runs the pump's drains and the URL completions on the main thread.
    std::shared_ptr<platform::Executor> mainThread;
    // Given to scripts by General.isWebkitEnabled.
    bool debugMenu = false;
    // Opens another General library in place of the program's (a driver's stand-in); null for the program's.
    std::function<void(lua_State*)> openGeneral;
    // Writes the logging's first line; drivers whose standard error is their interface leave it out.
    bool startLogging = true;
    // Makes the script images of replayed pictures.
    telemetry::CanvasImageMaker makeImage = nullptr;
};

// The logging's start, the main thread's executor of the pump, General, Telemetry with "optimize.ProgressMonitor",
// TelemetryRun, the "optimize.VirtualizedTree" type (the reading half; a program with controls adds their half) and
// the friendly-name translator's state; then the 3D replay engine's library. Leaves the stack as it was.
void RegisterAppScriptLibraries(lua_State* L, const AppScriptHost& host);

// After the state is closed: the replays ended, the listener stopped, every run closed, and no library keeping
// the state.
void UnregisterAppScriptLibraries();

}
