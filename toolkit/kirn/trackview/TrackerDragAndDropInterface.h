// What a tracker of a drag over a track view sees of the drag: the data dragged and the effect it answers.
#pragma once

#include "toolkit/qelui/datatransfer/DataTransfer.h"

#include <cstdint>

namespace kirn::trackview {

class TrackerDragAndDropInterface {
public:
    explicit TrackerDragAndDropInterface(int32_t allowedEffects) : allowed_(allowedEffects) {}

    // An effect the drag does not allow counts as none.
    void SetDropEffect(int32_t effect);
    int32_t GetDropEffect() const { return effect_; }
    int32_t GetAllowedEffects() const { return allowed_; }
    // The data of the drag; null outside the toolkit's calls, which alone keep it.
    const qelui::datatransfer::OSReceiveData* GetReceiveData() const { return data_; }
    void SetReceiveData(const qelui::datatransfer::OSReceiveData* data) { data_ = data; }

private:
    int32_t allowed_;
    int32_t effect_ = qelui::datatransfer::kDropEffect_None;
    const qelui::datatransfer::OSReceiveData* data_ = nullptr;
};

}
