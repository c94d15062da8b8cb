// The breakpoint request to the IDE, on CivetWeb's client.
#include "kernel/source/debugger/IdeClient.h"

#include "kernel/source/debugger/WebLibrary.h"

#include <civetweb.h>

namespace kernel::debugger {

namespace {

constexpr int headerWaitMilliseconds = 5000;
constexpr int readPiece = 15000;
// A longer list is refused rather than kept.
constexpr size_t longestList = 4 * 1024 * 1024;

class Connection {
public:
    explicit Connection(mg_connection* connection) : connection_(connection) {}
    ~Connection()
    {
        if (connection_)
            mg_close_connection(connection_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    mg_connection* get() const { return connection_; }

private:
    mg_connection* connection_;
};

bool readAll(mg_connection* connection, std::string& body, std::string& problem)
{
    char piece[readPiece];
    for (int read; (read = mg_read(connection, piece, sizeof piece)) > 0;) {
        if (body.size() + static_cast<size_t>(read) > longestList) {
            problem = "the breakpoint list is too long";
            return false;
        }
        body.append(piece, static_cast<size_t>(read));
    }
    return true;
}

}

bool fetchBreakpointList(int idePort, const std::string& debuggerPort, std::string& body, std::string& problem)
{
    initWebLibrary();
    char error[256] = {};
    Connection connection(mg_connect_client("127.0.0.1", idePort, 0, error, sizeof error));
    if (!connection.get()) {
        problem = error;
        return false;
    }
    mg_printf(connection.get(),
        "GET /remote_debugger/getBreakpoints?port=%s HTTP/1.0\r\nHost: 127.0.0.1:%d\r\nUser-Agent: Tessivar debugger\r\n\r\n",
        debuggerPort.c_str(), idePort);
    if (mg_get_response(connection.get(), error, sizeof error, headerWaitMilliseconds) < 0) {
        problem = error[0] ? error : "no answer";
        return false;
    }
    const mg_response_info* response = mg_get_response_info(connection.get());
    if (!response || response->status_code != 200) {
        problem = "HTTP status " + std::to_string(response ? response->status_code : 0);
        return false;
    }
    return readAll(connection.get(), body, problem);
}

}
