// Progress bars: the amount as a share of the total.
#include "toolkit/qelui/controls/UI_ProgressBar.h"

#include "toolkit/qelui/controls/ControlLook.h"

#include <algorithm>

namespace qelui::controls {

// Keeps an amount and a total, tells a change when SetProgress gets a new pair, and works out the
// share afresh at drawing.
UI_ProgressBar::UI_ProgressBar() { UI_SetWantsKeyboardFocus(false); }

UI_ProgressBar::~UI_ProgressBar() = default;

void UI_ProgressBar::SetProgress(uint32_t amount, uint32_t total)
{
    // The same pair still goes through while the value is unknown.
    if (amount == amount_ && total == total_ && !IsValueUnknown())
        return;
    const HoldWhileCalling held(this);
    amount_ = amount;
    total_ = total;
    TellValueChanged();
}

void UI_ProgressBar::UI_Draw(vellam::Vellam& context)
{
    // Dividing as doubles gives 0.25 for 1 of 4; 5 of 4 is cut to 1.
    const double fraction = total_ > 0 ? std::min(1.0, static_cast<double>(amount_) / total_) : 0;
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    look::ProgressBar(context, UI_GetLocalRectF(), fraction, IsValueUnknown(), state);
    UI_ControlView::UI_Draw(context);
}

}
