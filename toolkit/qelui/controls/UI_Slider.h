// The slider: one number within its extent, set by dragging along the slider.
#pragma once

#include "toolkit/qelui/controls/ControlDrag.h"
#include "toolkit/qelui/controls/UI_SliderT.h"

namespace qelui::controls {

class UI_Slider : public UI_SliderT<double>, public PointerValueDrag {
public:
    // Directions 0 to 3 lie horizontally, 4 to 7 vertically (the value grows upwards); the flag is kept for callers.
    explicit UI_Slider(int32_t direction = 0, bool flag = false);
    ~UI_Slider() override;

    int32_t GetDirection() const { return direction_; }
    bool IsVertical() const { return direction_ >= 4; }
    bool GetFlag() const { return flag_; }
    // Kept within the extent; not a number is ignored.
    virtual void SetValue(double value);
    virtual double GetValue() const { return value_; }
    // The value at a point of the slider: 5 pixels in from either end lie the extent's ends.
    double ValueAt(const ui::PointF& point) const;

    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;

protected:
    double LineStep() const override { return (extent_.second - extent_.first) / 100; }
    double PageStep() const override { return (extent_.second - extent_.first) / 10; }
    bool MoveValueBy(double delta) override;
    void ExtentChanged() override { SetValue(value_); }
    UI_InteractiveControlView& DraggedControl() override { return *this; }
    double DraggedValue() const override { return value_; }
    double ValueAtPoint(const ui::PointF& point) const override { return ValueAt(point); }
    bool SetDraggedValue(double value) override;

private:
    int32_t direction_;
    bool flag_;
    double value_ = 0;
};

}
