// The debugger's HTTP server: one worker thread on a loopback port; every request is answered by
// a handler with a script text, sent raw after a fixed header, and the connection then closes.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct mg_context;
struct mg_connection;

namespace kernel::debugger {

// (path, decoded query, body of a POST or null) -> the response text.
using RequestHandler = std::function<std::string(const std::string&, const std::string&, const std::string*)>;

// "N" and "127.0.0.1:N" (N a port from 0 to 65535) as "127.0.0.1:N"; nothing for other texts.
std::optional<std::string> loopbackAddress(const char* listeningPorts);

class DebugServer {
public:
    // Null when the address cannot be bound.
    static std::unique_ptr<DebugServer> start(const std::string& address, RequestHandler handler);
    // Waits for the request in progress to be answered, then closes the port.
    ~DebugServer();
    DebugServer(const DebugServer&) = delete;
    DebugServer& operator=(const DebugServer&) = delete;

    int port() const { return port_; }

private:
    explicit DebugServer(RequestHandler handler) : handler_(std::move(handler)) {}
    static int beginRequest(mg_connection* connection);
    void answer(mg_connection* connection);

    RequestHandler handler_;
    std::mutex answering_;  // held while a request is answered
    bool closing_ = false;  // later requests get an error at once
    mg_context* context_ = nullptr;
    int port_ = 0;
};

}
