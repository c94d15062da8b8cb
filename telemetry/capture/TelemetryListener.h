// Starting and stopping the process's telemetry listener, and ending every capture at shutdown.
#pragma once

#include <cstdint>
#include <functional>

namespace telemetry {

constexpr std::uint16_t defaultTelemetryPort = 7934;

// Starts recovering the captures that earlier runs of the program left in the live-capture folder (on a thread of its
// own, StaleCaptureFiles.h), then listens on `port` (0: any free port) and, when `advertise` is set, advertises it. A
// listener already running is stopped first.
void startTelemetryListener(std::uint16_t port, bool advertise);
// Stops accepting; open connections go on.
void stopTelemetryListener();
// Waits until the listener accepts connections and returns its port; 0 when it could not listen
// or none was started.
std::uint16_t waitForTelemetryListener();
// Once, at application shutdown: stops the listener, waits for the recovery of earlier captures, closes every run,
// then runs each capture source's shutdown.
void shutdownCaptureSources();
// For a capture source whose threads outlive its runs: `shutdown` ends them, within a bound of its own.
void addCaptureSourceShutdown(std::function<void()> shutdown);

}
