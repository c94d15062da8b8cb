// Command ids handed out at run time (for menu items made by scripts): from 1,000,000 up, never given twice.
#pragma once

#include <cstdint>

namespace kirn::uisupport {

class SyntheticCmdMgr {
public:
    static constexpr int32_t kFirstSyntheticCmdID = 1000000;

    static SyntheticCmdMgr& Get();
    // Moves the first id up to `first` when that lies above 1,000,000 and nothing was reserved yet.
    static void InitSyntheticCmdMgr(int32_t first);

    bool IsSyntheticCmdID(int32_t id) const { return id >= first_ && id < next_; }
    // 0 when the ids are used up.
    int32_t ReserveCmd() { return ReserveCmdRange(1); }
    // The first id of `count` consecutive ones; 0 for a count below 1 or one that does not fit.
    int32_t ReserveCmdRange(int32_t count);

private:
    int32_t first_ = kFirstSyntheticCmdID;
    int32_t next_ = kFirstSyntheticCmdID;
};

}
