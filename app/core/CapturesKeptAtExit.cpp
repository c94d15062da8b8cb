// The exit hook that keeps the captures never saved, while the connections' threads still run.
#include "app/core/CapturesKeptAtExit.h"

#include "telemetry/capture/RecoveredCaptures.h"
#include "telemetry/capture/TelemetryListener.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace pelisca {

namespace {

std::atomic<bool> armed{false};
std::atomic<bool> kept{false};

// Longer than keepUnsavedCaptures waits for the live captures to end, with room for the moves.
constexpr std::chrono::seconds keepingBound(30);

void keepLogged()
{
    try {
        keepUnsavedCapturesOnce();
    } catch (const std::exception& failure) {
        qelcore::utility::WriteConsoleLogLine(std::string("The captures never saved were not kept: ") + failure.what());
    }
}

// The keeping runs on a thread of its own: exit() may come from code that holds a run's lock (a query pumping the
// events), which the keeping has to wait for. Past the bound the process ends regardless.
void keepAtExit()
{
    if (!armed.exchange(false) || kept.load())
        return;
    qelcore::utility::WriteConsoleLogLine("Ending by exit before the program's own end: the captures never saved are kept");
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> keeping = done->get_future();
    try {
        std::thread([done] {
            keepLogged();
            done->set_value();
        }).detach();
    } catch (const std::system_error&) {
        return keepLogged();  // no thread to be had: here, then
    }
    if (keeping.wait_for(keepingBound) != std::future_status::ready)
        qelcore::utility::WriteConsoleLogLine("The captures never saved were not all kept in time");
}

}

void keepUnsavedCapturesOnce()
{
    if (kept.exchange(true))
        return;
    telemetry::stopTelemetryListener();
    telemetry::keepUnsavedCaptures();
}

void armCaptureKeepingAtExit()
{
    // What the hook uses is made now, before the hook is registered, so that it is still there when the hook runs.
    telemetry::processRunList();
    static const bool registered = std::atexit(keepAtExit) == 0;
    armed.store(registered);
}

void disarmCaptureKeepingAtExit() { armed.store(false); }

}
