// A connection's opening: its bytes up to the end of its first value, the version object of a telemetry stream, or a
// configuration request; and after it, whether a stream's first frame has come.
#pragma once

#include "telemetry/capture/ConnectionKindDetector.h"
#include "telemetry/capture/FirstFrame.h"
#include "telemetry/capture/NullNOLTParserTarget.h"
#include "telemetry/decoding/NoltStreamReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace telemetry {

enum class OpeningState {
    incomplete,  // more bytes are needed
    complete,    // a configuration request, or a stream whose first value has arrived whole
    rejected,    // not telemetry, or a first value that cannot be a version object
};

// Counts the stream's top-level values that have ended.
class EndedObjects final : public NullNOLTParserTarget {
public:
    void beginObject(uint32_t) override { ++depth_; }
    void endObject() override
    {
        if (--depth_ == 0)
            ++ended_;
    }
    std::size_t ended() const { return ended_; }

private:
    std::size_t depth_ = 0;
    std::size_t ended_ = 0;
};

class ConnectionOpening {
public:
    // A version object takes a few dozen bytes; a first value not whole within this many is no version object. The
    // bytes of one read are kept whole, so the opening may hold a read's worth more.
    static constexpr std::size_t longestFirstValue = 4096;
    // A stream is followed for its first frame up to this many bytes; past them it is taken as one without a frame.
    static constexpr std::size_t longestWaitForFrame = 65536;

    // Takes the next bytes received, however the stream was split; once complete, keeps what follows the opening;
    // once rejected, takes no more.
    OpeningState add(const std::uint8_t* bytes, std::size_t count);
    // The connection has ended: a value it cut short counts as the end of a file's does.
    void finish();
    OpeningState state() const { return state_; }
    // Every byte taken so far, in the order received.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    bool isStream() const { return detector_.kind() == ConnectionKind::telemetryStream; }
    // A complete stream whose bytes so far hold a frame.
    bool framed() const { return frames_ && frames_->found(); }
    // A complete stream still followed for its first frame.
    bool awaitsFrame() const
    {
        return state_ == OpeningState::complete && isStream() && !(frames_ && frames_->settled())
            && bytes_.size() < longestWaitForFrame;
    }

private:
    OpeningState examineStream(std::size_t from);
    void followFrames(const std::uint8_t* bytes, std::size_t count);

    std::vector<std::uint8_t> bytes_;
    ConnectionKindDetector detector_;
    EndedObjects values_;
    std::unique_ptr<NoltStreamReader> firstValue_;  // made once the stream signature has been seen
    std::unique_ptr<FirstFrameProbe> frames_;       // made once bytes have come after the stream's first value
    OpeningState state_ = OpeningState::incomplete;
};

}
