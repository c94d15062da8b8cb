// The process's telemetry listener.
#include "telemetry/capture/TelemetryListener.h"

#include "telemetry/capture/Server.h"
#include "telemetry/capture/StaleCaptureFiles.h"
#include "telemetry/capture/Worker.h"
#include "telemetry/database/RunList.h"

#include <memory>
#include <mutex>
#include <vector>

namespace telemetry {

namespace {

// Keeps the process's one server and the capture sources' shutdown callbacks under a single mutex.
// Stopping moves the server out under the lock and stops it after release;
// shutdownCaptureSources() likewise copies the callbacks and runs them unlocked. Starting stops
// the old server, then publishes the new one once it has started.
struct Listener {
    std::mutex mutex;
    std::unique_ptr<Server> server;
    std::vector<std::function<void()>> sourceShutdowns;
};

Listener& listener()
{
    // Never deleted, so threads still running while the process exits find the mutex and callbacks
    // intact.
    static Listener* instance = new Listener;
    return *instance;
}

}

void startTelemetryListener(std::uint16_t port, bool advertise)
{
    stopTelemetryListener();
    startStaleCaptureSweep();
    auto server = std::make_unique<Server>(port, advertise, &Worker::start);
    // Started before it is stored: if this throws, no half-started server is left for
    // waitForTelemetryListener() to find.
    server->start();
    Listener& current = listener();
    std::lock_guard<std::mutex> lock(current.mutex);
    current.server = std::move(server);
}

void stopTelemetryListener()
{
    std::unique_ptr<Server> stopped;
    {
        Listener& current = listener();
        std::lock_guard<std::mutex> lock(current.mutex);
        stopped = std::move(current.server);
    }
    if (stopped)
        stopped->stop();
}

std::uint16_t waitForTelemetryListener()
{
    Listener& current = listener();
    std::lock_guard<std::mutex> lock(current.mutex);
    // The lock stays held through the wait, which keeps a concurrent stop from destroying the
    // server meanwhile.
    return current.server ? current.server->waitUntilListening() : 0;
}

void shutdownCaptureSources()
{
    stopTelemetryListener();
    finishStaleCaptureSweep();
    {
        RunListGuard guard(true);
        guard.list().closeAllRuns();
    }
    // Outside the run list's lock, which the sources' threads take while they end.
    std::vector<std::function<void()>> shutdowns;
    {
        Listener& current = listener();
        std::lock_guard<std::mutex> lock(current.mutex);
        // Copied so that a callback may itself call addCaptureSourceShutdown() without blocking on
        // the mutex.
        shutdowns = current.sourceShutdowns;
    }
    for (const std::function<void()>& shutdown : shutdowns)
        shutdown();
}

void addCaptureSourceShutdown(std::function<void()> shutdown)
{
    Listener& current = listener();
    std::lock_guard<std::mutex> lock(current.mutex);
    current.sourceShutdowns.push_back(std::move(shutdown));
}

}
