// Extents, value ranges and scrolling of sliders and scroll bars.
#include "toolkit/qelui/controls/UI_SliderT.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

template <typename T>
UI_SliderT<T>::~UI_SliderT() = default;

template <typename T>
void UI_SliderT<T>::SetExtent(const Pair& extent)
{
    if (std::isnan(extent.first) || std::isnan(extent.second))
        return;
    const Pair made(extent.first, std::max(extent.first, extent.second));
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
    const T room = std::max<T>(0, extent_.second - extent_.first - ValueSpan());
    return {extent_.first, extent_.first + room};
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
    if (MoveValueBy(delta))
        ContinueInteractiveChange();
    FinishInteractiveChange();
}

template class UI_SliderT<float>;
template class UI_SliderT<double>;

}
