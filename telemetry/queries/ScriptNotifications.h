// What the native side tells the scripts, on the state the Telemetry library was registered on.
#pragma once

#include "telemetry/capture/TelemetryEventValue.h"

#include <cstdint>
#include <string>

namespace panels {
class IProgressMonitor;
}

struct lua_State;

namespace telemetry {

// Set by the Telemetry library's registration and cleared at shutdown; without it every
// notification is dropped.
void setNotificationState(lua_State* L);
void clearNotificationState();

// Main thread only. Script errors are logged with the native stack and go no further.
// FeedHandler.notifyNewRun(run, monitor or nil, 3D standby flag, run type); the monitor is lent
// for the length of the call.
void notifyScriptNewRun(int32_t run, panels::IProgressMonitor* monitor);
// FeedHandler.notifyTelemetryListeners(run, name, value). Run indices reach the scripts as
// unsigned 32-bit numbers: -1 arrives as 4294967295.
void notifyScriptTelemetryListeners(int32_t run, const char* name, const TelemetryEventValue& value);
// Unittests_handleException(text) in the unit-test environment; the outcome is ignored.
void notifyScriptUnitTestException(const std::string& text);
// The text Optimize_notifyClientConfigRequest() returns; empty without a state or on a failure.
std::string requestClientConfigFromScript();

}
