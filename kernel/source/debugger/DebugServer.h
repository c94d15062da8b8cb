// The debugger's HTTP server on a loopback port: one thread reads the requests of every connection
// side by side and answers the complete ones one at a time through a handler, whose script text is
// sent raw after a fixed header; the connection then closes. A request must arrive whole within a
// deadline, and connections still sending beyond a few give way to newer ones, so that no client
// keeps another waiting.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace kernel::debugger {

// (path, decoded query, body of a POST or null) -> the response text.
using RequestHandler = std::function<std::string(const std::string&, const std::string&, const std::string*)>;

// "N" and "127.0.0.1:N" (N a port from 0 to 65535) as "127.0.0.1:N"; nothing for other texts.
std::optional<std::string> loopbackAddress(const char* listeningPorts);

class DebugServer {
public:
    // Null when the address cannot be bound.
    static std::unique_ptr<DebugServer> start(const std::string& address, RequestHandler handler);
    // Lets the request being answered finish and its answer go out, then closes the port.
    ~DebugServer();
    DebugServer(const DebugServer&) = delete;
    DebugServer& operator=(const DebugServer&) = delete;

    int port() const { return port_; }

private:
    class Connections;

    DebugServer(RequestHandler handler, int listener, int port);

    RequestHandler handler_;
    int listener_;
    int port_;
    int wake_[2] = {-1, -1};  // a byte on it ends the server
    std::thread thread_;
};

}
