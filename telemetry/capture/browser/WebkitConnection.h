// An open WebSocket connection to a browser, as the client handler uses it.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace telemetry {

class WebkitConnection {
public:
    static constexpr uint16_t goingAway = 1001;

    virtual ~WebkitConnection() = default;
    // Queues one text message.
    virtual std::error_code send(const std::string& text) = 0;
    // Starts the closing handshake.
    virtual std::error_code close(uint16_t code) = 0;
};

}
