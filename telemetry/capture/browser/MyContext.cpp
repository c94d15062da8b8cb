// The parser context of browser messages: its pool, its targets' shared state and the protocol adaptation.
#include "telemetry/capture/browser/MyContext.h"

#include "telemetry/capture/browser/BrowserText.h"
#include "telemetry/capture/browser/IRunProvider.h"
#include "telemetry/capture/browser/MessageParserTargets.h"
#include "telemetry/capture/browser/WebkitClientHandler.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace telemetry {

namespace {

// The longest browser answer the user is shown, in bytes.
constexpr std::size_t longestAnswer = 300;

// The run's own pool wins when both are given. With neither there is nowhere to intern keys, so
// construction fails here, before any key is looked up.
StringPool& keyPool(TelemetryDataBase* database, IRunProvider* provider)
{
    if (database)
        return database->strings;
    if (provider)
        return provider->strings;
    throw std::logic_error("a browser parser context needs a run or a run provider");
}

}

MyContext::MyContext(TelemetryDataBase* database, IRunProvider* provider, WebkitClientHandler* handler)
    : database_(database),
      provider_(provider),
      handler_(handler),
      strings_(keyPool(database_, provider)),
      keys_(strings_)
{
    // Without a run both ids stay 0; they are compared only while records are written into a run.
    if (database_) {
        movieNameId_ = internString(strings_, ".qvx.name");
        movieDisplayNameId_ = internString(strings_, ".qvx.displayname");
    }
    pushTarget(std::make_unique<TopLevelParserTarget>(*this));
}

MyContext::~MyContext() = default;

// Drops half-read records and the sample stack, then puts back the bottom target as the
// constructor does. The time base, the metric names and the choice of profile request are kept.
void MyContext::restart()
{
    JsonParserContext::restart();
    records_.clear();
    sampleStack_.clear();
    errorSeen_ = false;
    pushTarget(std::make_unique<TopLevelParserTarget>(*this));
}

std::string_view MyContext::text(uint32_t id) const
{
    return strings_.getStringOrEmpty(id);
}

void MyContext::send(const std::string& text)
{
    if (handler_)
        handler_->send(text);
}

void MyContext::beginError()
{
    errorSeen_ = true;
    errorCode_ = 0;
    messageHasError_ = true;
    errorMessage_.clear();
}

void MyContext::setErrorMessage(std::string_view text)
{
    if (text.size() <= longestAnswer) {
        errorMessage_ = text;
        return;
    }
    // The byte at `end` is the first one dropped. While it is a UTF-8 continuation byte the cut
    // moves back: for a three-byte character at bytes 299 to 301, byte 300 is a continuation, so
    // the cut falls to 299 and the whole character goes.
    std::size_t end = longestAnswer;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;  // not inside a character
    errorMessage_ = std::string(text.substr(0, end)) + "...";
}

void MyContext::messageId(int32_t id)
{
    if (!errorSeen_)
        return;
    // The code is JSON-RPC's "method not found". Request id 12345 is that of
    // Profiler.getCPUProfile, so its failure switches to Profiler.getProfile; that one's id, 7345,
    // switches back. Ids up to 4999 leave the choice alone.
    if (errorCode_ == -32601 && id != 0 && id > 4999)
        useGetCPUProfile_ = id <= 9999;
    errorSeen_ = false;
}

void MyContext::endMessage(int32_t id)
{
    // The exchange stands first so that the flag is cleared at the end of every message, whatever
    // its id.
    if (std::exchange(messageHasError_, false) && id == timelineStartRequestId && handler_)
        handler_->refuseCapture(errorMessage_.empty() ? "error " + std::to_string(errorCode_) : errorMessage_);
}

TimelineRecord& MyContext::createRecord()
{
    // Records are held by pointer, so the returned reference survives growth of the vector and
    // ends when records_ is cleared.
    records_.push_back(std::make_unique<TimelineRecord>());
    return *records_.back();
}

}
