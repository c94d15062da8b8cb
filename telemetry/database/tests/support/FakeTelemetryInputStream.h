// A live source for tests: records what it is asked to do.
#pragma once

#include "telemetry/database/TelemetryInputStream.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace telemetry::testing {

// Commands are logged in the order they arrive and read back as a copy, while stop() notes its run
// and makes the stream inactive. The list is guarded by a mutex and the stop state is atomic, so
// one thread may send or stop while another looks on; streamedBytes is a plain field without that
// protection.
class FakeTelemetryInputStream final : public ITelemetryInputStream {
public:
    using Command = std::pair<std::string, std::optional<std::string>>;

    bool sendCommand(std::string_view command, std::optional<std::string_view> argument) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.emplace_back(std::string(command),
                               argument ? std::optional<std::string>(std::string(*argument)) : std::nullopt);
        // The command is logged even when the stream is inactive; only the result tells the caller
        // so.
        return active;
    }
    void stop(Run* run) override
    {
        stoppedFor = run;
        ++stopCount;
        // Cleared last, so a thread that sees this change also sees the run and the count set
        // above.
        active = false;
    }
    bool isActive() const override { return active; }
    std::uint64_t getStreamedBytes() const override { return streamedBytes; }

    std::vector<Command> commands() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }

    std::atomic<bool> active{true};
    std::atomic<int> stopCount{0};
    std::atomic<Run*> stoppedFor{nullptr};
    std::uint64_t streamedBytes = 0;

private:
    mutable std::mutex mutex_;
    std::vector<Command> commands_;
};

}
