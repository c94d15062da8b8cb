// The queue of commands to a runtime.
#include "telemetry/capture/CommandPort.h"

#include <utility>

namespace telemetry {

// Hands commands from posting to taking threads, first in, first out, under one mutex. The texts
// are copied before the lock is taken, and take returns at once when nothing is queued.
void CommandPort::post(std::string_view method, std::optional<std::string_view> parameter)
{
    CommandRecord record{std::string(method), parameter ? std::optional<std::string>(*parameter) : std::nullopt};
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(record));
}

std::optional<CommandRecord> CommandPort::take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (records_.empty())
        return std::nullopt;
    CommandRecord record = std::move(records_.front());
    records_.pop_front();
    return record;
}

}
