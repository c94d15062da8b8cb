// The knob: a dial whose pointer angle picks a number between its minimum and maximum.
#pragma once

#include "toolkit/qelui/controls/ControlDrag.h"
#include "toolkit/qelui/controls/UI_ControlView.h"

namespace qelui::controls {

// A control whose value is read as an angle; the knob sets it.
class UI_AnglePicker : public UI_InteractiveControlView {
public:
    ~UI_AnglePicker() override;
    double GetValue() const { return value_; }

protected:
    double value_ = 0;
};

// The pointer sweeps 300 degrees clockwise from below the left (the minimum) to below the right (the maximum).
// With a minimum not below the maximum the value is the minimum.
class UI_Knob : public UI_AnglePicker, public PointerValueDrag {
public:
    UI_Knob();
    ~UI_Knob() override;

    // Kept within the minimum and maximum; not a number is ignored.
    virtual void SetValue(double value);
    void SetMinValue(double minimum);
    void SetMaxValue(double maximum);
    double GetMinValue() const { return minimum_; }
    double GetMaxValue() const { return maximum_; }
    // The value for the pointer's direction from the centre: beyond the ends, the nearer end.
    double ValueAt(const ui::PointF& point) const;

    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;

protected:
    UI_InteractiveControlView& DraggedControl() override { return *this; }
    double DraggedValue() const override { return value_; }
    double ValueAtPoint(const ui::PointF& point) const override { return ValueAt(point); }
    bool SetDraggedValue(double value) override;

private:
    double Fraction() const;

    double minimum_ = 0;
    double maximum_ = 1;
};

}
