// ValuesInProgress.h: the values a reader has begun and not ended, and the cycle group they form.
#pragma once

#include "telemetry/decoding/RCObj.h"

#include <cstdint>
#include <vector>

namespace NativeNolt {

// A reference to a value still being read, or to a member of the group being built, makes every
// value in progress that is in no group join that group; references between members are then
// uncounted, and the group closes with one count per member (the reader's store reference) once
// all members have ended.
class ValuesInProgress {
public:
    ValuesInProgress() = default;
    ValuesInProgress(const ValuesInProgress&) = delete;
    ValuesInProgress& operator=(const ValuesInProgress&) = delete;

    void begin(RCObj* value) { values_.push_back(value); }
    void end(RCObj* value);
    void referenced(RCObj* value);

    bool empty() const { return values_.empty(); }

private:
    bool isInProgress(const RCObj* value) const;

    std::vector<RCObj*> values_;
    RCObjGroup* group_ = nullptr;
    int32_t members_ = 0;
    int32_t ended_ = 0;
};

}
