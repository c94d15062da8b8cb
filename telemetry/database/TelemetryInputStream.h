// The live source attached to a run: the channel through which commands reach the profiled program.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace telemetry {

class Run;

// Held by shared ownership (the run, a pending pump message, the connection), so it outlives
// whichever of them lets go last.
class ITelemetryInputStream {
public:
    virtual ~ITelemetryInputStream() = default;

    // Queues a command for the profiled program; true when it was queued. Called with no lock held.
    virtual bool sendCommand(std::string_view command, std::optional<std::string_view> argument) = 0;
    // Asks the source to stop delivering data; `run` is the run it feeds, null when not known.
    virtual void stop(Run* run) = 0;
    // True while the source is connected and delivering.
    virtual bool isActive() const = 0;
    // Bytes received and not yet processed; 0 when the source does not count them.
    virtual std::uint64_t getStreamedBytes() const = 0;
    virtual void enableSampler(bool enabled) { (void)enabled; }
};

}
