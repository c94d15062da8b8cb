// Sub views and the arrangement view's stacking.
#include "toolkit/qelui/ui/UI_SubView.h"

namespace qelui::ui {

UI_SubView::~UI_SubView() = default;

UI_ArrangementView::~UI_ArrangementView() = default;

void UI_ArrangementView::UI_LayoutChildren(const PointF& oldSize, const PointF& newSize)
{
    const float width = UI_GetLocalRectF().width;
    float top = 0;
    for (auto child = ChildBegin(); child != ChildEnd(); ++child) {
        if (!(*child)->UI_IsShown())
            continue;
        const RectF frame = (*child)->UI_GetLocalRectF(true);
        (*child)->UI_SetLocalRectF(RectF(0, top, width, frame.height));
        top += frame.height;
    }
}

}
