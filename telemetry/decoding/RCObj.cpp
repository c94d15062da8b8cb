// RCObj.cpp: reference counting and the destruction of cycle groups.
#include "telemetry/decoding/RCObj.h"

namespace NativeNolt {

// Counts references and deletes an object when its last one is released; objects of a cycle live
// by the sum kept in their group instead. While that sum is -1, during building and destruction,
// release() changes nothing, so members dropping each other cannot delete twice.
void RCObj::addRef()
{
    ++count_;
    if (group_ && group_->count_ >= 0)
        ++group_->count_;
}

void RCObj::release()
{
    if (!group_) {
        if (count_-- == 1)
            delete this;
        return;
    }
    if (group_->count_ < 1)
        return;
    --count_;
    if (group_->count_-- == 1)
        group_->destroy();
}

void RCObjGroup::addMember(RCObj* object)
{
    // Takes no reference and leaves the sum alone; the builder of the group sets it with
    // setCount().
    members_.push_back(object);
    object->group_ = this;
}

void RCObjGroup::destroy()
{
    count_ = -1;
    for (RCObj* member : members_)
        member->dropReferences();
    for (RCObj* member : members_)
        delete member;
    delete this;
}

}
