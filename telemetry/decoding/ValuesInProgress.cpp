// ValuesInProgress.cpp: building the cycle groups of values that refer to each other.
#include "telemetry/decoding/ValuesInProgress.h"

#include <algorithm>

namespace NativeNolt {

// Tracks values begun and not yet ended, and opens a group when one of them is referenced again.
// Later references can pull further values in, and the group closes when as many members have
// ended as joined.
bool ValuesInProgress::isInProgress(const RCObj* value) const
{
    return std::find(values_.begin(), values_.end(), value) != values_.end();
}

void ValuesInProgress::referenced(RCObj* value)
{
    const bool memberOfOpenGroup = group_ && value->group() == group_;
    if (!memberOfOpenGroup && !isInProgress(value))
        return;
    if (!group_) {
        group_ = new RCObjGroup;
        members_ = ended_ = 0;
    }
    for (RCObj* inProgress : values_) {
        // Skipping values that already have a group keeps members_ at one count per value.
        if (!inProgress->group()) {
            group_->addMember(inProgress);
            ++members_;
        }
    }
}

void ValuesInProgress::end(RCObj* value)
{
    // Searches from the back, so the most recently begun entry is the one removed.
    auto found = std::find(values_.rbegin(), values_.rend(), value);
    if (found != values_.rend())
        values_.erase(std::next(found).base());
    if (!group_ || value->group() != group_)
        return;
    if (++ended_ == members_) {
        group_->setCount(members_ - group_->count() - 1);
        group_ = nullptr;
    }
}

}
