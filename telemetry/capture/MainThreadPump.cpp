// Main-thread event pump: a locked queue of messages and the executor that drains it.
#include "telemetry/capture/MainThreadPump.h"

#include "telemetry/capture/RunCatching.h"

#include "platform/consolelog/ConsoleLog.h"

#include <chrono>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace telemetry {

// Carries messages from posting threads to the main thread's handlers through a queue guarded by
// one mutex. A post appends its message, then asks the executor for a drain; the drain takes
// messages off the front one at a time and dispatches each with the mutex released. The executor's
// drain is limited to a time slice and asks for a successor when messages remain, while the public
// drain runs without a time limit. Messages can be posted before handlers or an executor are set,
// and they stay queued meanwhile.
struct MainThreadPump::Message {
    enum Type : std::int32_t {
        newRun = 0,
        telemetryEvent = 1,
        clientConfigRequest = 2,
        seriousError = 3,
        errorText = 4,
        testException = 5,
    };

    // The post functions fill these fields by position, so a change in their order must be matched
    // in each of those initialisers.
    Type type;
    std::int32_t run = -1;
    // A bare pointer kept while the message waits, hence the need for a static text; run-time
    // texts travel in the owning string below.
    const char* eventName = nullptr;
    std::shared_ptr<ITelemetryInputStream> source{};
    std::string text{};
    TelemetryEventValue value{};
    bool textValue = false;  // an event's value is `text`
};

struct MainThreadPump::State {
    std::mutex mutex;
    std::deque<Message> queue;
    std::shared_ptr<platform::Executor> executor;
    std::shared_ptr<MainThreadPumpHandlers> handlers;
    bool drainRequested = false;  // a drain asked of the executor has not begun yet

    // Asks the executor for a drain of one slice, unless one is asked for already (or none is installed).
    void requestDrain(std::weak_ptr<State> self)
    {
        // The executor is copied under the lock but called after it is released. If post ran the
        // task at once, drainSlice would lock the same non-recursive mutex again; the copy also
        // keeps the executor alive should setExecutor replace it meanwhile.
        std::shared_ptr<platform::Executor> drainer;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (drainRequested || !executor)
                return;
            drainRequested = true;
            drainer = executor;
        }
        // The task holds only a weak reference, so a drain still waiting in the executor does not
        // keep the state alive, and does nothing once the pump is gone.
        drainer->post([self = std::move(self)] {
            if (auto state = self.lock())
                state->drainSlice(self);
        });
    }

    // The executor's drain: messages for about a slice (or up to a failed handler), then the rest waits for the next
    // drain, which it asks for, so that the main thread's other events come between.
    void drainSlice(const std::weak_ptr<State>& self)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Cleared before any message is handled, so a post that arrives during this slice can
            // ask for a drain of its own. Cleared afterwards, such a request would be dropped and
            // could leave its message waiting.
            drainRequested = false;
        }
        const auto end = std::chrono::steady_clock::now() + kDrainSlice;
        // The time is checked after a message, not before, so a slice handles at least one waiting
        // message and the queue always advances. A handler that takes 50 ms overruns the 30 ms
        // slice and the drain stops right after it.
        drain([&] { return std::chrono::steady_clock::now() < end; });
        if (waiting())
            requestDrain(self);
    }

    bool waiting()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Without handlers nothing counts as waiting; otherwise drainSlice would keep asking for
        // drains that can handle nothing.
        return handlers && !queue.empty();
    }

    std::optional<Message> next(std::shared_ptr<MainThreadPumpHandlers>& current)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Handlers and message are taken under one lock. The caller's shared pointer keeps these
        // handlers alive through the dispatch even if setHandlers replaces them, and the next
        // message picks up the new ones.
        current = handlers;
        if (!current || queue.empty())
            return std::nullopt;
        std::optional<Message> message(std::move(queue.front()));
        queue.pop_front();
        return message;
    }

    // Handles messages until the queue is empty, a handler fails or goOn() allows no more.
    template <class GoOn>
    void drain(GoOn goOn)
    {
        std::shared_ptr<MainThreadPumpHandlers> current;
        while (std::optional<Message> message = next(current)) {
            // The message has already left the queue, so one whose handler throws is not tried
            // again.
            const bool handled = runCatching([&] { dispatch(*message, *current); },
                                             [&](const std::exception* error) {
                                                 platform::LogExceptionWithStack(error);
                                                 current->showSeriousErrorDialog();
                                             });
            if (!handled || !goOn())
                return;
        }
    }

    static void answerClientConfigRequest(ITelemetryInputStream& source, MainThreadPumpHandlers& handlers)
    {
        const std::string configuration = handlers.requestClientConfigFromScript();
        // An empty configuration stops the source. A text is sent only while the source is active;
        // for an inactive source it is dropped.
        if (configuration.empty())
            source.stop(nullptr);
        else if (source.isActive())
            source.sendCommand(configuration, std::nullopt);
    }

    static void dispatch(const Message& message, MainThreadPumpHandlers& handlers)
    {
        switch (message.type) {
        case Message::newRun:
            handlers.notifyScriptNewRun(message.run);
            break;
        case Message::telemetryEvent:
            // A run-time text becomes an event value only here, where the message that owns its
            // characters stays alive for the whole call.
            handlers.notifyScriptTelemetryListeners(
                message.run, message.eventName,
                message.textValue ? TelemetryEventValue(message.text.c_str()) : message.value);
            break;
        case Message::clientConfigRequest:
            if (message.source)
                answerClientConfigRequest(*message.source, handlers);
            break;
        case Message::seriousError:
            handlers.showSeriousErrorDialog();
            break;
        case Message::errorText:
            handlers.reportLocalizedError(message.text);
            break;
        case Message::testException:
            handlers.notifyScriptUnitTestException(message.text);
            break;
        }
    }
};

MainThreadPump::MainThreadPump() : state_(std::make_shared<State>()) {}

MainThreadPump::~MainThreadPump() = default;

void MainThreadPump::post(Message message)
{
    {
        // The lock ends with this block because requestDrain locks the same mutex.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->queue.push_back(std::move(message));
    }
    state_->requestDrain(state_);
}

void MainThreadPump::postNewRun(std::int32_t run)
{
    post({Message::newRun, run});
}

void MainThreadPump::postTelemetryEvent(std::int32_t run, const char* name, TelemetryEventValue value)
{
    post({Message::telemetryEvent, run, name, nullptr, {}, value});
}

void MainThreadPump::postTelemetryEventWithText(std::int32_t run, const char* name, std::string text)
{
    post({Message::telemetryEvent, run, name, nullptr, std::move(text), {}, true});
}

void MainThreadPump::postClientConfigRequest(std::shared_ptr<ITelemetryInputStream> source)
{
    post({Message::clientConfigRequest, -1, nullptr, std::move(source)});
}

void MainThreadPump::postSeriousError(std::int32_t)
{
    post({Message::seriousError});
}

void MainThreadPump::postErrorText(std::int32_t, std::string text)
{
    post({Message::errorText, -1, nullptr, nullptr, std::move(text)});
}

void MainThreadPump::postTestException(std::string text)
{
    post({Message::testException, -1, nullptr, nullptr, std::move(text)});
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
        state_->executor = std::move(executor);
        state_->drainRequested = false;  // a drain asked of the executor replaced may never come
    }
    state_->requestDrain(state_);
}

void MainThreadPump::drain()
{
    // Messages that handlers post while this runs are handled in the same call, since the loop
    // looks at the queue afresh each time.
    state_->drain([] { return true; });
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

void postTelemetryEventWithText(std::int32_t run, const char* name, std::string text)
{
    mainThreadPump().postTelemetryEventWithText(run, name, std::move(text));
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
