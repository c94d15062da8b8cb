// The base of controls that set a value within an extent: sliders and scroll bars.
#pragma once

#include "toolkit/qelui/controls/UI_ControlView.h"

#include <utility>

namespace qelui::controls {

template <typename T>
class UI_SliderT : public UI_InteractiveControlView {
public:
    using Pair = std::pair<T, T>;

    ~UI_SliderT() override;

    virtual Pair GetExtent() const { return extent_; }
    // A high end below the low end is taken as the low end; the value is kept within the new extent.
    virtual void SetExtent(const Pair& extent);
    // The lowest and the highest start the value can take.
    Pair GetValueRange() const;
    // Moves the value by the amount of lines, or of pages; with the flag as a user would, in interactive steps.
    void DoScroll(bool byPage, bool asUser, T amount);

protected:
    // The width of the value: 0 for one number, last - first for a pair.
    virtual T ValueSpan() const { return 0; }
    virtual T LineStep() const = 0;
    virtual T PageStep() const = 0;
    // Moves the value's start within its range; true when it changed.
    virtual bool MoveValueBy(T delta) = 0;
    // The extent changed: the value is brought within it.
    virtual void ExtentChanged() = 0;

    Pair extent_{0, 1};
};

extern template class UI_SliderT<float>;
extern template class UI_SliderT<double>;

}
