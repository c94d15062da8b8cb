// NoltReaderLimits.h: the bounds past which the stream reader rejects a Nolt 3 stream as malformed.
#pragma once

#include <cstdint>

namespace telemetry {

struct NoltReaderLimits {
    uint32_t maxObjectDepth = 64;
    uint32_t maxStringLength = 64u << 20;
    uint32_t maxVectorLength = 1u << 24;
    uint32_t maxSealedMembers = 65535;
    uint64_t maxValueBytes = 288ull << 20;
};

// A dynamic object ends after this many name and value pairs, whatever follows.
constexpr uint32_t kMaxDynamicMembers = 512;

}
