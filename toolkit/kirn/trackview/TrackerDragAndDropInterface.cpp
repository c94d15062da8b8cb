// The drop effect a drag tracker answers.
#include "toolkit/kirn/trackview/TrackerDragAndDropInterface.h"

namespace kirn::trackview {

void TrackerDragAndDropInterface::SetDropEffect(int32_t effect)
{
    effect_ = (effect & allowed_) == effect ? effect : qelui::datatransfer::kDropEffect_None;
}

}
