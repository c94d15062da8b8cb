// Following a connection's first bytes until its kind is known and, for a stream, its first value has ended.
#include "telemetry/capture/ConnectionOpening.h"

#include "telemetry/database/TelemetryExceptions.h"

namespace telemetry {

OpeningState ConnectionOpening::add(const std::uint8_t* bytes, std::size_t count)
{
    if (count == 0 || state_ == OpeningState::rejected)
        return state_;
    if (state_ == OpeningState::complete) {
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        followFrames(bytes, count);
        return state_;
    }
    const std::size_t before = bytes_.size();
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    switch (detector_.examine(bytes, count)) {
    case ConnectionKind::undecided:
        break;
    case ConnectionKind::clientConfigRequest:
        state_ = OpeningState::complete;
        break;
    case ConnectionKind::notTelemetry:
        state_ = OpeningState::rejected;
        break;
    case ConnectionKind::telemetryStream:
        state_ = examineStream(firstValue_ ? before : 0);
        break;
    }
    if (state_ == OpeningState::incomplete && bytes_.size() >= longestFirstValue)
        state_ = OpeningState::rejected;
    return state_;
}

// Decoding a stream as a run would is dear: it is done only once bytes have come after the first value, and only until
// they hold a frame.
void ConnectionOpening::followFrames(const std::uint8_t* bytes, std::size_t count)
{
    if (!isStream() || count == 0)
        return;
    if (!frames_) {
        frames_ = std::make_unique<FirstFrameProbe>();
        frames_->feed(bytes_.data(), bytes_.size());
    } else {
        frames_->feed(bytes, count);
    }
}

void ConnectionOpening::finish()
{
    if (frames_)
        frames_->finish();
}

// Feeds the stream's bytes from `from` on to a reader of its first value: complete once that value has ended.
OpeningState ConnectionOpening::examineStream(std::size_t from)
{
    if (!firstValue_)
        firstValue_ = std::make_unique<NoltStreamReader>(values_);
    try {
        const std::uint64_t whole = firstValue_->feed(bytes_.data() + from, bytes_.size() - from);
        if (whole > 0) {
            state_ = OpeningState::complete;
            if (values_.ended() > 1 || whole < bytes_.size())
                followFrames(bytes_.data(), bytes_.size());  // more came with it
            return state_;
        }
    } catch (const UnparsableTelemetryData&) {
        return OpeningState::rejected;
    }
    return OpeningState::incomplete;
}

}
