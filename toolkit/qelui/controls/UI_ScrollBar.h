// The scroll bar: a pair of numbers (the part in view) within an extent, with arrows, a track and a thumb.
#pragma once

#include "toolkit/qelui/controls/ControlDrag.h"
#include "toolkit/qelui/controls/UI_SliderT.h"

namespace qelui::controls {

// Where the parts of a scroll bar lie along it. With the extent lo..hi, the pair first..last, span = last - first
// and R = hi - lo - span: the track is the length less two 15-pixel arrows (or all of it without arrows); the
// thumb is max(16, track x span / (hi - lo)) long, at most the track, and starts (first - lo) / R x (track - thumb)
// into the track. An empty extent gives a thumb as long as the track.
struct ScrollBarGeometry {
    float length;
    bool arrows;
    float lo, hi, first, last;

    float ArrowLength() const { return arrows ? 15.0f : 0.0f; }
    float Track() const;
    double Room() const;
    float Thumb() const;
    float ThumbStart() const;
    // The first value after the thumb was dragged by the distance from a drag that began at the start value.
    double FirstAfterDrag(float startFirst, float distance) const;
};

class UI_ScrollBar : public UI_SliderT<float>, public DragTarget {
public:
    enum Flags : uint32_t {
        kScrollX = 2,
        kScrollY = 4,
        kNoIncDecButtons = 8,
    };
    enum class Part { None, SubLine, AddLine, SubPage, AddPage, Thumb };

    // Horizontal with kScrollX, vertical with kScrollY, otherwise along its longer side.
    explicit UI_ScrollBar(uint32_t flags = 0);
    ~UI_ScrollBar() override;

    // The thickness of every scroll bar.
    static float GetDefaultSize() { return 15; }

    // The first and last of the part in view. A setter keeps the pair's span (at most the extent) and moves the pair
    // into the extent; a pair holding not a number is ignored.
    void SetValue(const Pair& value);
    Pair GetValue() const { return value_; }
    bool IsVertical() const;
    // What an arrow moves (1 by default); the wheel moves three times that a notch and the track the span.
    void SetLineSize(float size);
    float GetLineSize() const { return lineSize_; }
    ScrollBarGeometry Geometry() const;
    Part PartAt(const ui::PointF& point) const;

    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;
    void DragMoved(const ui::MouseEvent& event) override;
    void DragReleased(const ui::MouseEvent& event) override;
    void DragCancelled() override;

protected:
    float ValueSpan() const override { return value_.second - value_.first; }
    float LineStep() const override { return lineSize_; }
    float PageStep() const override { return ValueSpan(); }
    bool MoveValueBy(float delta) override;
    void ExtentChanged() override;

private:
    bool SetValueChanged(Pair value);
    // Places the value at the first value with the span, both kept within the extent.
    bool Place(double first, double span);
    float Along(const ui::PointF& point) const;
    void PressPart(Part part);

    uint32_t flags_;
    Pair value_{0, 1};
    float lineSize_ = 1;
    Part pressed_ = Part::None;
    Pair dragStartValue_;
    float dragStartAlong_ = 0;
};

}
