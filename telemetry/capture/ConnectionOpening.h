// A connection's opening: its bytes up to the end of its first value, the version object of a telemetry stream, or a
// configuration request.
#pragma once

#include "telemetry/capture/ConnectionKindDetector.h"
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

// Counts the stream's top-level objects that have ended; its first value is one, as the signature says.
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

    // Takes the next bytes received, however the stream was split; once complete, keeps what follows the opening;
    // once rejected, takes no more.
    OpeningState add(const std::uint8_t* bytes, std::size_t count);
    OpeningState state() const { return state_; }
    // Every byte taken so far, in the order received.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Whether bytes have come after the complete opening.
    bool followed() const { return followed_; }

private:
    OpeningState examineStream(std::size_t from);

    std::vector<std::uint8_t> bytes_;
    ConnectionKindDetector detector_;
    EndedObjects values_;
    std::unique_ptr<NoltStreamReader> firstValue_;  // made once the stream signature has been seen
    OpeningState state_ = OpeningState::incomplete;
    bool followed_ = false;
};

}
