// NoltTrait.h: an entry of the stream reader's trait table, a class name and the range of its sealed member names.
#pragma once

#include <cstdint>

namespace telemetry {

struct NoltTrait {
    uint32_t classNameId;
    uint32_t firstMember;  // in the reader's list of member names
    uint32_t memberCount;
};

}
