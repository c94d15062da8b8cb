// The button bar: a row of text buttons, each standing for a value; the bar's value is the chosen one's.
#pragma once

#include "toolkit/qelui/controls/UI_Button.h"

#include <vector>

namespace qelui::controls {

// The buttons share the bar's width equally, left to right in the order added; the chosen one shows as on.
class UI_ButtonBar : public UI_ControlView {
public:
    UI_ButtonBar();
    ~UI_ButtonBar() override;

    virtual boost::intrusive_ptr<UI_TextButton> AddTextButton(const std::u16string& label, int32_t value);
    int32_t GetValue() const { return value_; }
    virtual void SetValue(int32_t value);
    // The room the buttons need: each as wide and as high as the widest and highest wants.
    float GetButtonbarWidth() const;
    float GetButtonbarHeight() const;
    size_t CountButtons() const { return buttons_.size(); }

    void UI_SizeChanged(const ui::RectF& bounds) override;
    void UI_LayoutChildren(const ui::PointF& oldSize, const ui::PointF& newSize) override {}

private:
    struct Entry {
        boost::intrusive_ptr<UI_TextButton> button;
        int32_t value;
    };
    void Place();
    void ShowChosen();
    ui::PointF LargestButton() const;

    std::vector<Entry> buttons_;
    int32_t value_ = 0;
};

}
