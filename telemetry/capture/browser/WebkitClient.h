// A client of a browser's remote-debugging WebSocket, as the run's live source uses it.
#pragma once

#include <string>

namespace telemetry {

class Run;

class WebkitClient {
public:
    WebkitClient() = default;
    WebkitClient(const WebkitClient&) = delete;
    WebkitClient& operator=(const WebkitClient&) = delete;
    virtual ~WebkitClient() = default;

    // Sends one protocol request; without a connection the error is printed and the text dropped.
    virtual void send(const std::string& text) = 0;
    // Closes the connection (1001, going away) and then the run's capture file. Caller holds the
    // run's lock exclusively.
    virtual void close(Run& run) = 0;
    virtual void enableSampler(bool enabled) = 0;
    virtual void setPendingText(std::string text) = 0;
};

}
