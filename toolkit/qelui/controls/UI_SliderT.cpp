// Extents, value ranges and scrolling of sliders and scroll bars.
#include "toolkit/qelui/controls/UI_SliderT.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qelui::controls {

// Keeps the extent of a slider or scroll bar finite and ordered, and turns scroll requests into
// moves of the value. SetExtent stores the pair before it calls ExtentChanged, so the subclass
// fits its value to the new ends. DoScroll sizes a step by LineStep or PageStep and leaves the
// move to MoveValueBy.
template <typename T>
UI_SliderT<T>::~UI_SliderT() = default;

template <typename T>
void UI_SliderT<T>::SetExtent(const Pair& extent)
{
    if (std::isnan(extent.first) || std::isnan(extent.second))
        return;
    // Infinite ends are kept at the largest finite values, so that every value within stays finite.
    const T least = std::numeric_limits<T>::lowest(), most = std::numeric_limits<T>::max();
    const T first = std::clamp(extent.first, least, most);
    const Pair made(first, std::max(first, std::clamp(extent.second, least, most)));
    if (made == extent_)
        return;
    const HoldWhileCalling held(this);
    extent_ = made;
    UI_Invalidate();
    ExtentChanged();
}

template <typename T>
typename UI_SliderT<T>::Pair UI_SliderT<T>::GetValueRange() const
{
    const double room = std::max(0.0, static_cast<double>(extent_.second) - extent_.first - ValueSpan());
    // An extent of 0 to 100 with a span of 30 gives 0 to 70; a span of 120 leaves no room and
    // gives 0 to 0.
    return {extent_.first, static_cast<T>(std::min(extent_.first + room, static_cast<double>(extent_.second)))};
}

template <typename T>
void UI_SliderT<T>::DoScroll(bool byPage, bool asUser, T amount)
{
    const T delta = amount * (byPage ? PageStep() : LineStep());
    if (std::isnan(delta))
        return;
    const HoldWhileCalling held(this);
    if (!asUser) {
        MoveValueBy(delta);
        return;
    }
    BeginInteractiveChange();
    // A move that changes nothing, as at an end, still begins and finishes but reports no step
    // between.
    if (MoveValueBy(delta))
        ContinueInteractiveChange();
    FinishInteractiveChange();
}

template class UI_SliderT<float>;
template class UI_SliderT<double>;

}
