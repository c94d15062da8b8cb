// The receiver of a browser connection's events: records every message in the run's capture and feeds it to the JSON targets.
#pragma once

#include "telemetry/capture/browser/JsonStreamParser.h"
#include "telemetry/capture/browser/MyContext.h"
#include "telemetry/capture/browser/WebkitConnection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace telemetry {

class IRunProvider;
class Run;
class TelemetryDataBase;

class WebkitClientHandler {
public:
    // A browser run's handler writes into the run's `database`; a trace file's handler has none and
    // writes through `provider`. Handlers start live; file loaders turn that off, and a handler
    // that is not live sends nothing and closes nothing.
    WebkitClientHandler(TelemetryDataBase* database, IRunProvider* provider);
    ~WebkitClientHandler();
    WebkitClientHandler(const WebkitClientHandler&) = delete;
    WebkitClientHandler& operator=(const WebkitClientHandler&) = delete;

    void setLive(bool live) { live_ = live; }

    // Connection events, on the client thread.
    void on_open(std::shared_ptr<WebkitConnection> connection);
    void on_close(uint16_t localCloseCode, uint16_t remoteCloseCode);
    // The connection to the address could not be made: the scripts hear of it ("browserConnectionFailed" with the
    // address) and the run, never announced, closes with its capture.
    void on_fail(const std::string& address);
    void on_message(const std::string& payload);

    // Records the message in the run's capture file, parses it and makes the run's synthetic
    // frames, all under the run's exclusive lock; a message for a closed run is dropped.
    void processMessage(const char* bytes, std::size_t length);
    // Parses bytes of JSON texts; a JSON error is printed and the next text parses afresh.
    // False after a JSON error. Failures of the targets (`UnparsableTelemetryData`, ...) propagate.
    bool feedJson(const char* bytes, std::size_t length);
    // Ends the bytes of JSON texts: false, printed as a JSON error, when they end inside a text or hold none.
    bool finishJson();

    // From the scripts (main thread) or the targets (client thread).
    void send(const std::string& text);
    // From the targets: the browser refused to start the capture with this answer. A live handler tells the
    // scripts and ends the connection once the message is processed.
    void refuseCapture(std::string answer);
    // Closes the connection with 1001 and then the run's capture file.
    void close(Run& run);
    void enableSampler(bool enabled) { context_.setSamplingEnabled(enabled); }
    // A message processed after the next one that finds the parser ready.
    void setPendingText(std::string text);

    // The client is gone: an open connection is closed, one that opens later is closed at once.
    void abandon();
    // The connection's loop has ended; the builder is about to be freed.
    void endOfConnection();

    int32_t runIndex() const { return runIndex_; }
    // The close codes this client and the browser sent; both 0 before the connection closed.
    struct CloseCodes {
        uint16_t local = 0;
        uint16_t remote = 0;
    };
    CloseCodes closeCodes() const;

private:
    // The open connection of a live handler; none, with an error line, when no session is connected.
    std::shared_ptr<WebkitConnection> liveConnection() const;
    void makeSyntheticFrames();
    void endRefusedCapture(Run& run);
    std::string takePendingTextWhenReady();

    TelemetryDataBase* database_;
    int32_t runIndex_;
    bool live_ = true;
    MyContext context_;
    JsonStreamParser parser_;
    uint64_t lastSyntheticFrameTime_ = 0;
    bool syntheticFrames_ = false;
    std::string refusal_;  // the browser's answer refusing the capture, until acted on

    mutable std::mutex lock_;  // guards the members below, shared with the main thread
    std::shared_ptr<WebkitConnection> connection_;
    std::string pendingText_;
    bool abandoned_ = false;
    CloseCodes closeCodes_;
};

}
