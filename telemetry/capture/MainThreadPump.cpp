// Main-thread event pump: a locked queue of messages and the executor that drains it.
#include "telemetry/capture/MainThreadPump.h"

#include "telemetry/capture/RunCatching.h"

#include "platform/consolelog/ConsoleLog.h"

#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace telemetry {

struct MainThreadPump::Message {
    MessageType type;
    std::int32_t run = -1;
    const char* eventName = nullptr;
    std::shared_ptr<ITelemetryInputStream> source;
    std::string text;
    TelemetryEventValue value;
};

struct MainThreadPump::State {
    std::mutex mutex;
    std::deque<std::unique_ptr<Message>> queue;
    std::shared_ptr<platform::Executor> executor;
    std::shared_ptr<MainThreadPumpHandlers> handlers;

    void requestDrain(const std::shared_ptr<platform::Executor>& drainer, std::weak_ptr<State> self)
    {
        if (drainer)
            drainer->post([self = std::move(self)] {
                if (auto state = self.lock())
                    state->drain();
            });
    }

    std::unique_ptr<Message> next(std::shared_ptr<MainThreadPumpHandlers>& current)
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = handlers;
        if (!current || queue.empty())
            return nullptr;
        std::unique_ptr<Message> message = std::move(queue.front());
        queue.pop_front();
        return message;
    }

    void drain()
    {
        std::shared_ptr<MainThreadPumpHandlers> current;
        while (std::unique_ptr<Message> message = next(current)) {
            const bool handled = runCatching([&] { dispatch(*message, *current); },
                                             [&](const std::exception* error) {
                                                 platform::LogExceptionWithStack(error);
                                                 current->showSeriousErrorDialog();
                                             });
            if (!handled)
                return;
        }
    }

    static void answerClientConfigRequest(ITelemetryInputStream& source, MainThreadPumpHandlers& handlers)
    {
        const std::string configuration = handlers.requestClientConfigFromScript();
        if (configuration.empty())
            source.stop(nullptr);
        else if (source.isActive())
            source.sendCommand(configuration, std::nullopt);
    }

    static void dispatch(const Message& message, MainThreadPumpHandlers& handlers)
    {
        switch (message.type) {
        case MessageType::newRun:
            handlers.notifyScriptNewRun(message.run);
            break;
        case MessageType::telemetryEvent:
            handlers.notifyScriptTelemetryListeners(message.run, message.eventName, message.value);
            break;
        case MessageType::clientConfigRequest:
            if (message.source)
                answerClientConfigRequest(*message.source, handlers);
            break;
        case MessageType::seriousError:
            handlers.showSeriousErrorDialog();
            break;
        case MessageType::errorText:
            handlers.reportLocalizedError(message.text);
            break;
        case MessageType::testException:
            handlers.notifyScriptUnitTestException(message.text);
            break;
        }
    }
};

MainThreadPump::MainThreadPump() : state_(std::make_shared<State>()) {}

MainThreadPump::~MainThreadPump() = default;

void MainThreadPump::post(std::unique_ptr<Message> message)
{
    std::shared_ptr<platform::Executor> drainer;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->queue.push_back(std::move(message));
        drainer = state_->executor;
    }
    state_->requestDrain(drainer, state_);
}

void MainThreadPump::postNewRun(std::int32_t run)
{
    post(std::make_unique<Message>(Message{MessageType::newRun, run, nullptr, nullptr, {}, {}}));
}

void MainThreadPump::postTelemetryEvent(std::int32_t run, const char* name, TelemetryEventValue value)
{
    post(std::make_unique<Message>(Message{MessageType::telemetryEvent, run, name, nullptr, {}, value}));
}

void MainThreadPump::postClientConfigRequest(std::shared_ptr<ITelemetryInputStream> source)
{
    post(std::make_unique<Message>(
        Message{MessageType::clientConfigRequest, -1, nullptr, std::move(source), {}, {}}));
}

void MainThreadPump::postSeriousError(std::int32_t)
{
    post(std::make_unique<Message>(Message{MessageType::seriousError, -1, nullptr, nullptr, {}, {}}));
}

void MainThreadPump::postErrorText(std::int32_t, std::string text)
{
    post(std::make_unique<Message>(
        Message{MessageType::errorText, -1, nullptr, nullptr, std::move(text), {}}));
}

void MainThreadPump::postTestException(std::string text)
{
    post(std::make_unique<Message>(
        Message{MessageType::testException, -1, nullptr, nullptr, std::move(text), {}}));
}

void MainThreadPump::setHandlers(std::shared_ptr<MainThreadPumpHandlers> handlers)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->handlers = std::move(handlers);
}

void MainThreadPump::setExecutor(std::shared_ptr<platform::Executor> executor)
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->executor = executor;
    }
    state_->requestDrain(executor, state_);
}

void MainThreadPump::drain()
{
    state_->drain();
}

MainThreadPump& mainThreadPump()
{
    static MainThreadPump* pump = new MainThreadPump;  // workers may still post during exit
    return *pump;
}

void installMainThreadExecutor(std::shared_ptr<platform::Executor> executor)
{
    mainThreadPump().setExecutor(std::move(executor));
}

void installMainThreadPumpHandlers(std::shared_ptr<MainThreadPumpHandlers> handlers)
{
    mainThreadPump().setHandlers(std::move(handlers));
}

void drainMainThreadPump() { mainThreadPump().drain(); }

void postNewRun(std::int32_t run) { mainThreadPump().postNewRun(run); }

void postTelemetryEvent(std::int32_t run, const char* name, TelemetryEventValue value)
{
    mainThreadPump().postTelemetryEvent(run, name, value);
}

void postClientConfigRequest(std::shared_ptr<ITelemetryInputStream> source)
{
    mainThreadPump().postClientConfigRequest(std::move(source));
}

void postSeriousError(std::int32_t run) { mainThreadPump().postSeriousError(run); }

void postErrorText(std::int32_t run, std::string text)
{
    mainThreadPump().postErrorText(run, std::move(text));
}

void postTestException(std::string text) { mainThreadPump().postTestException(std::move(text)); }

}
