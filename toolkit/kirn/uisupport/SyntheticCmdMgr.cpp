// Synthetic command ids.
#include "toolkit/kirn/uisupport/SyntheticCmdMgr.h"

#include <limits>

namespace kirn::uisupport {

// Hands out command ids in consecutive blocks from one advancing counter, so that blocks do not
// overlap.
SyntheticCmdMgr& SyntheticCmdMgr::Get()
{
    static SyntheticCmdMgr manager;
    return manager;
}

void SyntheticCmdMgr::InitSyntheticCmdMgr(int32_t first)
{
    SyntheticCmdMgr& manager = Get();
    // Equal values mean nothing was reserved; moving first_ later would make IsSyntheticCmdID deny
    // ids already given out.
    if (manager.next_ == manager.first_ && first > manager.first_)
        manager.first_ = manager.next_ = first;
}

int32_t SyntheticCmdMgr::ReserveCmdRange(int32_t count)
{
    // Subtracting from the maximum avoids the signed overflow that next_ + count could cause.
    if (count < 1 || count > std::numeric_limits<int32_t>::max() - next_)
        return 0;
    const int32_t first = next_;
    next_ += count;
    return first;
}

}
