// Sub views and the arrangement view's stacking.
#include "toolkit/qelui/ui/UI_SubView.h"

namespace qelui::ui {

UI_SubView::~UI_SubView() = default;

UI_ArrangementView::~UI_ArrangementView() = default;

void UI_ArrangementView::UI_LayoutChildren(const PointF& oldSize, const PointF& newSize)
{
    const float width = UI_GetLocalRectF().width;
    float top = 0;
    // Placing a child tells it of its new size, and what it does then may change the list.
    for (const UI_NodeP& child : HeldChildren()) {
        if (child->UI_GetParentNode() != this || !child->UI_IsShown())
            continue;
        const RectF frame = child->UI_GetLocalRectF(true);
        child->UI_SetLocalRectF(RectF(0, top, width, frame.height));
        top += frame.height;
    }
}

}
