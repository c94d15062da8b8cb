// Following a connection's first bytes until its kind is known and, for a stream, its first value has ended.
#include "telemetry/capture/ConnectionOpening.h"

#include "telemetry/database/TelemetryExceptions.h"

namespace telemetry {

OpeningState ConnectionOpening::add(const std::uint8_t* bytes, std::size_t count)
{
    if (state_ != OpeningState::incomplete || count == 0)
        return state_;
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

// Feeds the stream's bytes from `from` on to a reader of its first value: complete once that value has ended.
OpeningState ConnectionOpening::examineStream(std::size_t from)
{
    if (!firstValue_)
        firstValue_ = std::make_unique<NoltStreamReader>(ignored_);
    try {
        if (firstValue_->feed(bytes_.data() + from, bytes_.size() - from) > 0)
            return OpeningState::complete;
    } catch (const UnparsableTelemetryData&) {
        return OpeningState::rejected;
    }
    return OpeningState::incomplete;
}

}
