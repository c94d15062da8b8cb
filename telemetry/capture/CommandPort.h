// The thread-safe queue of commands waiting to be written to a connection's runtime.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace telemetry {

struct CommandRecord {
    std::string method;
    std::optional<std::string> parameter;
};

class CommandPort {
public:
    // Any thread. Copies both texts.
    void post(std::string_view method, std::optional<std::string_view> parameter);
    // The next record, or none when the port is empty.
    std::optional<CommandRecord> take();

private:
    std::mutex mutex_;
    std::deque<CommandRecord> records_;
};

}
