// The breakpoint request to the IDE, on CivetWeb's client.
#include "kernel/source/debugger/IdeClient.h"

#include "kernel/source/debugger/WebLibrary.h"

#include <civetweb.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace kernel::debugger {

namespace {

using Clock = std::chrono::steady_clock;

// The connection, the answer's header and each piece of its body must come within this time.
constexpr std::chrono::milliseconds stepLimit{5000};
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

// One exchange with the IDE, shared by the thread that runs it and the one waiting for it. CivetWeb
// waits thirty seconds for each piece of a client's body, so the exchange runs on a thread of its
// own that the waiting side leaves behind when a step takes too long.
struct Exchange {
    int idePort;
    std::string debuggerPort;
    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point lastStep = Clock::now();
    bool finished = false;
    bool fetched = false;
    std::string body;
    std::string problem;

    void stepped()
    {
        std::lock_guard<std::mutex> lock(mutex);
        lastStep = Clock::now();
        changed.notify_all();
    }
};

bool readAll(mg_connection* connection, Exchange& exchange, std::string& body, std::string& problem)
{
    char piece[readPiece];
    for (int read; (read = mg_read(connection, piece, sizeof piece)) > 0;) {
        if (body.size() + static_cast<size_t>(read) > longestList) {
            problem = "the breakpoint list is too long";
            return false;
        }
        body.append(piece, static_cast<size_t>(read));
        exchange.stepped();
    }
    return true;
}

bool request(Exchange& exchange, std::string& body, std::string& problem)
{
    char error[256] = {};
    Connection connection(mg_connect_client("127.0.0.1", exchange.idePort, 0, error, sizeof error));
    if (!connection.get()) {
        problem = error;
        return false;
    }
    exchange.stepped();
    mg_printf(connection.get(),
        "GET /remote_debugger/getBreakpoints?port=%s HTTP/1.0\r\nHost: 127.0.0.1:%d\r\nUser-Agent: Tessivar debugger\r\n\r\n",
        exchange.debuggerPort.c_str(), exchange.idePort);
    if (mg_get_response(connection.get(), error, sizeof error, static_cast<int>(stepLimit.count())) < 0) {
        problem = error[0] ? error : "no answer";
        return false;
    }
    exchange.stepped();
    const mg_response_info* response = mg_get_response_info(connection.get());
    if (!response || response->status_code != 200) {
        problem = "HTTP status " + std::to_string(response ? response->status_code : 0);
        return false;
    }
    return readAll(connection.get(), exchange, body, problem);
}

void run(const std::shared_ptr<Exchange>& exchange)
{
    std::string body, problem;
    const bool fetched = request(*exchange, body, problem);
    std::lock_guard<std::mutex> lock(exchange->mutex);
    exchange->fetched = fetched;
    exchange->body = std::move(body);
    exchange->problem = std::move(problem);
    exchange->finished = true;
    exchange->changed.notify_all();
}

}

bool fetchBreakpointList(int idePort, const std::string& debuggerPort, std::string& body, std::string& problem)
{
    initWebLibrary();
    auto exchange = std::make_shared<Exchange>();
    exchange->idePort = idePort;
    exchange->debuggerPort = debuggerPort;
    try {
        std::thread(run, exchange).detach();
    } catch (const std::system_error&) {
        problem = "no thread for the request";
        return false;
    }
    std::unique_lock<std::mutex> lock(exchange->mutex);
    while (!exchange->finished) {
        exchange->changed.wait_until(lock, exchange->lastStep + stepLimit);
        if (!exchange->finished && Clock::now() >= exchange->lastStep + stepLimit) {
            problem = "the IDE did not answer within 5 seconds";
            return false;
        }
    }
    body = std::move(exchange->body);
    problem = std::move(exchange->problem);
    return exchange->fetched;
}

}
