// The progress bar: an amount of a total, or work of unknown length.
#pragma once

#include "toolkit/qelui/controls/UI_ControlView.h"

namespace qelui::controls {

// Shows amount of total; with no total an empty bar. Set to an unknown value, it shows work of unknown length
// until the next progress.
class UI_ProgressBar : public UI_ControlView {
public:
    UI_ProgressBar();
    ~UI_ProgressBar() override;

    void SetProgress(uint32_t amount, uint32_t total);
    uint32_t GetAmount() const { return amount_; }
    uint32_t GetTotal() const { return total_; }
    void UI_Draw(vellam::Vellam& context) override;

private:
    uint32_t amount_ = 0;
    uint32_t total_ = 0;
};

}
