// What a capture file cut by a failed write holds of the stream its run received.
#pragma once

#include <cstdint>

namespace telemetry {

struct CaptureLoss {
    static constexpr std::int32_t unknown = -1;

    std::uint64_t fileBytes = 0;      // the file's length when it was cut
    std::uint64_t bytesKept = 0;      // the stream's bytes whose values are whole in the file: what loading it gives
    std::uint64_t bytesReceived = 0;  // the stream's bytes the run received, those kept among them
    std::int32_t framesKept = unknown;      // the frames the bytes kept hold, as a session counts them
    std::int32_t framesReceived = unknown;  // the frames of all bytes received
};

}
