// Main-thread event pump: messages posted by any thread, drained in order on the main thread by their handlers.
#pragma once

#include "telemetry/capture/MainThreadPumpHandlers.h"
#include "telemetry/capture/TelemetryEventValue.h"
#include "telemetry/database/TelemetryInputStream.h"

#include "platform/executor/Executor.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace telemetry {

class MainThreadPump {
public:
    MainThreadPump();
    ~MainThreadPump();
    MainThreadPump(const MainThreadPump&) = delete;
    MainThreadPump& operator=(const MainThreadPump&) = delete;

    // Posting copies the texts; event names and text values must be static texts.
    void postNewRun(std::int32_t run);
    void postTelemetryEvent(std::int32_t run, const char* name, TelemetryEventValue value = {});
    // An event whose value is a text made at run time; the handler gets it as a text value.
    void postTelemetryEventWithText(std::int32_t run, const char* name, std::string text);
    void postClientConfigRequest(std::shared_ptr<ITelemetryInputStream> source);
    // The dialog and the report are not tied to a run; the run index is accepted and dropped.
    void postSeriousError(std::int32_t run);
    void postErrorText(std::int32_t run, std::string text);
    void postTestException(std::string text);

    // Messages wait in the pump until handlers are installed.
    void setHandlers(std::shared_ptr<MainThreadPumpHandlers> handlers);
    // Replaces the executor that runs the drains and asks it for one drain at once.
    void setExecutor(std::shared_ptr<platform::Executor> executor);

    // The executor runs one drain at a time, asked for by the first post it has not begun to drain: it handles
    // messages for about this long, then asks for the next drain and returns, so that the main thread's other events
    // are handled between the slices however many messages come at once.
    static constexpr std::chrono::milliseconds kDrainSlice{30};

    // Handles every waiting message on the calling (main) thread. A handler that throws is logged,
    // reported as a serious error and ends this drain; later messages wait for the next one.
    void drain();

private:
    struct Message;
    struct State;

    void post(Message message);

    std::shared_ptr<State> state_;
};

// The process-wide pump; it lives until the process ends.
MainThreadPump& mainThreadPump();

void installMainThreadExecutor(std::shared_ptr<platform::Executor> executor);
void installMainThreadPumpHandlers(std::shared_ptr<MainThreadPumpHandlers> handlers);
void drainMainThreadPump();

void postNewRun(std::int32_t run);
void postTelemetryEvent(std::int32_t run, const char* name, TelemetryEventValue value = {});
void postTelemetryEventWithText(std::int32_t run, const char* name, std::string text);
void postClientConfigRequest(std::shared_ptr<ITelemetryInputStream> source);
void postSeriousError(std::int32_t run);
void postErrorText(std::int32_t run, std::string text);
void postTestException(std::string text);

}
