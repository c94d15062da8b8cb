// The receiver of a browser connection's events: records every message in the run's capture and feeds it to the JSON targets.
#include "telemetry/capture/browser/WebkitClientHandler.h"

#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/browser/JsonParserCallbacks.h"
#include "telemetry/capture/browser/RdpFormat.h"
#include "telemetry/capture/browser/TraceParserCallbacks.h"
#include "telemetry/database/RunList.h"

#include <exception>
#include <iostream>
#include <utility>

namespace telemetry {

namespace {

// Takes a browser connection's callbacks, writes its messages to the run's capture and then feeds
// them to the JSON parser, whose targets work on context_. Without a database the same class
// parses a trace file through feedJson() and finishJson(). connection_, abandoned_, closeCodes_
// and pendingText_ are accessed under lock_, while closing and sending happen on a copied
// shared_ptr after the lock is released.
constexpr uint64_t syntheticFramesAfter = 1000000;     // microseconds of stream time without a real frame
constexpr uint64_t syntheticFrameInterval = 100000;

}

WebkitClientHandler::WebkitClientHandler(TelemetryDataBase* database, IRunProvider* provider)
    : database_(database),
      runIndex_(database ? database->runIndex : -1),
      context_(database, provider, this),
      parser_(context_, database ? JsonParserCallbacks() : TraceParserCallbacks())
{
}

WebkitClientHandler::~WebkitClientHandler() = default;

std::shared_ptr<WebkitConnection> WebkitClientHandler::liveConnection() const
{
    // A handler that is not live returns quietly; the error below is for a live one whose
    // connection is not there.
    if (!live_)
        return nullptr;
    std::shared_ptr<WebkitConnection> open;
    {
        std::lock_guard<std::mutex> guard(lock_);
        open = connection_;
    }
    if (!open)
        std::cerr << "Error: no connected session" << std::endl;
    return open;
}

void WebkitClientHandler::on_open(std::shared_ptr<WebkitConnection> connection)
{
    bool abandoned;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Checked and stored under one lock, so abandon() either finds the connection in
        // connection_ or has set the flag that makes it close here.
        abandoned = abandoned_;
        if (!abandoned)
            connection_ = connection;
    }
    if (abandoned) {
        connection->close(WebkitConnection::goingAway);
        return;
    }
    std::cout << "Successfully connected" << std::endl;
    postNewRun(runIndex_);
}

void WebkitClientHandler::on_close(uint16_t localCloseCode, uint16_t remoteCloseCode)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        connection_.reset();
        closeCodes_ = {localCloseCode, remoteCloseCode};
    }
    std::cout << "client was disconnected" << std::endl;
}

void WebkitClientHandler::on_fail(const std::string& address)
{
    std::cout << "Connection failed" << std::endl;
    postTelemetryEventWithText(runIndex_, "browserConnectionFailed", address);
    if (runIndex_ < 0)
        return;
    live_ = false;  // there is no connection for the closing run to close
    RunListGuard list(true);
    list.list().closeRun(static_cast<uint32_t>(runIndex_));
}

void WebkitClientHandler::on_message(const std::string& payload)
{
    processMessage(payload.data(), payload.size());
    // Looked at after the message, because that message may be what makes the context ready. The
    // pending text then takes the same way as a message, capture record included.
    const std::string pending = takePendingTextWhenReady();
    if (!pending.empty())
        processMessage(pending.data(), pending.size());
}

std::string WebkitClientHandler::takePendingTextWhenReady()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (pendingText_.empty() || !context_.isReady())
        return {};
    // The exchange leaves pendingText_ empty, so the text is handed out once.
    return std::exchange(pendingText_, {});
}

void WebkitClientHandler::processMessage(const char* bytes, std::size_t length)
{
    if (length > maxBrowserMessageSize) {
        std::cerr << "Error: a browser message of " << length << " bytes exceeds " << maxBrowserMessageSize
                  << " bytes and is dropped" << std::endl;
        return;
    }
    RunGuard guard(static_cast<uint32_t>(runIndex_), true);
    Run* run = guard.run();
    if (!run)
        return;
    // The record is written before parsing, so a message whose processing throws is still in the
    // capture. The header carries the length and has to come directly before the bytes.
    const auto header = rdpRecordHeader(static_cast<uint32_t>(length));
    run->write(header.data(), header.size());
    run->write(bytes, length);
    try {
        feedJson(bytes, length);
        makeSyntheticFrames();
    } catch (const std::exception& failure) {
        std::cerr << "Error: browser message of run " << runIndex_ << " not processed: " << failure.what()
                  << std::endl;
    }
    run->recordCaptureLoss();
    // Acted on after the message is fed and while guard still holds the run, as close() requires.
    if (!refusal_.empty())
        endRefusedCapture(*run);
}

void WebkitClientHandler::refuseCapture(std::string answer)
{
    // The first refusal is kept until it is reported; later ones do not replace it.
    if (live_ && refusal_.empty())
        refusal_ = std::move(answer);
}

// Without its timeline the page sends nothing to capture: the user learns the browser's answer, and the connection
// ends as a stop of the run would end it.
void WebkitClientHandler::endRefusedCapture(Run& run)
{
    std::cerr << "Error: the browser refused to start the capture: " << refusal_ << std::endl;
    postTelemetryEventWithText(runIndex_, "browserCaptureRefused", std::move(refusal_));
    // A moved-from string has no guaranteed content; clearing it keeps the next message from
    // ending the capture again.
    refusal_.clear();
    close(run);
}

bool WebkitClientHandler::feedJson(const char* bytes, std::size_t length)
{
    return parser_.feed(reinterpret_cast<const unsigned char*>(bytes), length);
}

bool WebkitClientHandler::finishJson()
{
    return parser_.finish();
}

// Closes frames by stream time for a page that reports none. At time 1000000 nothing happens; at
// 1000001 the mode starts and, counted from 0, a frame is closed in the same call. The next one
// needs a time above 1100001. A real frame switches the mode off.
void WebkitClientHandler::makeSyntheticFrames()
{
    if (!database_)
        return;
    const uint64_t time = database_->forest.lastTime;
    if (!syntheticFrames_) {
        if (context_.hasRealFrames() || time <= syntheticFramesAfter)
            return;
        lastSyntheticFrameTime_ = 0;
        syntheticFrames_ = true;
    }
    if (context_.hasRealFrames()) {
        syntheticFrames_ = false;
    } else if (time - lastSyntheticFrameTime_ > syntheticFrameInterval) {
        context_.closeSyntheticFrame();
        lastSyntheticFrameTime_ = time;
    }
}

void WebkitClientHandler::send(const std::string& text)
{
    if (const std::shared_ptr<WebkitConnection> open = liveConnection())
        if (const std::error_code error = open->send(text))
            std::cerr << "Error: " << error.message() << std::endl;
}

void WebkitClientHandler::close(Run& run)
{
    if (const std::shared_ptr<WebkitConnection> open = liveConnection()) {
        // The connection is closed before the capture file; without an open connection neither
        // step is taken.
        open->close(WebkitConnection::goingAway);
        run.closeCaptureFile();
    }
}

void WebkitClientHandler::setPendingText(std::string text)
{
    std::lock_guard<std::mutex> guard(lock_);
    pendingText_ = std::move(text);
}

void WebkitClientHandler::abandon()
{
    const std::shared_ptr<WebkitConnection> open = [this] {
        std::lock_guard<std::mutex> guard(lock_);
        // The flag is set in the same lock hold that copies the connection, so a connection
        // opening later sees it and closes itself in on_open().
        abandoned_ = true;
        return connection_;
    }();
    if (open)
        open->close(WebkitConnection::goingAway);
}

void WebkitClientHandler::endOfConnection()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Drops the connection but leaves closeCodes_ as they are, unlike on_close().
    connection_.reset();
}

WebkitClientHandler::CloseCodes WebkitClientHandler::closeCodes() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return closeCodes_;
}

}
