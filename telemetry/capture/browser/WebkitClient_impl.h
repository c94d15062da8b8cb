// The browser client over websocketpp: its handler, its endpoint and the client thread that runs the connection.
#pragma once

#include "telemetry/capture/browser/WebkitClient.h"

#include <memory>
#include <string>
#include <string_view>

namespace telemetry {

class TelemetryDataBase;
class TelemetryDataBaseBuilder;
class WebkitClientHandler;

class WebkitClient_impl final : public WebkitClient {
public:
    // A client of the browser run of `database`, fed through `builder`.
    WebkitClient_impl(std::unique_ptr<TelemetryDataBaseBuilder> builder, TelemetryDataBase& database);
    // Closes an open connection; the client thread ends on its own once the connection has ended.
    ~WebkitClient_impl() override;

    // Connects to the debugger URL on a client thread of its own, which from then on owns the
    // builder and, when the connection has ended, detaches it from the run and frees it. A failure
    // to start is printed ("Exception: " and the reason) and leaves the client without a thread.
    void connect(const std::string& url);
    bool isRunning() const { return running_; }

    void send(const std::string& text) override;
    void close(Run& run) override;
    void enableSampler(bool enabled) override;
    void setPendingText(std::string text) override;
    // The synthetic timeline record that names the run after the page's URL and title.
    void queueSessionNameRecord(std::string_view title, std::string_view pageUrl);

    const std::shared_ptr<WebkitClientHandler>& handler() const { return handler_; }

    // Blocks until every client thread of the process has ended, and joins them. (At shutdown,
    // shutdownCaptureSources stops and joins them within a bound.)
    static void waitForAllClientThreads();

private:
    struct Session;

    void startThread();

    std::unique_ptr<TelemetryDataBaseBuilder> builder_;  // until the client thread takes it
    std::shared_ptr<WebkitClientHandler> handler_;
    std::shared_ptr<Session> session_;
    bool running_ = false;
};

}
