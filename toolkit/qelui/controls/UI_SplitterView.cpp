// Splitter views: the panes' places from the fraction, and the bar's drag through the validation function.
#include "toolkit/qelui/controls/UI_SplitterView.h"

#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;

// Divides a view into two panes with a bar between them and turns a drag of the bar into a new
// fraction. The fraction is what is stored; FirstLength, GetBarRect and Place work out the lengths
// from it and the present bounds, so a resize keeps the proportion. A press on the bar records the
// grab offset and the starting fraction before ControlDrag::Begin, because DragMoved and
// DragCancelled depend on them.
UI_SplitterView::UI_SplitterView(int32_t direction, float fraction, float barSize)
    : direction_(direction == kSideBySide ? kSideBySide : kStacked), barSize_(barSize >= 0 ? barSize : 0)
{
    SetSplitPercentage(fraction);
}

UI_SplitterView::~UI_SplitterView() = default;

void UI_SplitterView::SetSplitDirection(int32_t direction)
{
    direction_ = direction == kSideBySide ? kSideBySide : kStacked;
    Place();
}

void UI_SplitterView::SetSplitPercentage(float fraction)
{
    if (std::isnan(fraction))
        return;
    // 40 becomes 0.4 and 250 ends at 1, while exactly 1 means the whole room, not one percent.
    fraction_ = std::clamp(fraction > 1 ? fraction / 100 : fraction, 0.0f, 1.0f);
    Place();
}

float UI_SplitterView::Length() const
{
    const RectF bounds = UI_GetLocalRectF();
    return Stacked() ? bounds.height : bounds.width;
}

float UI_SplitterView::FirstLength() const
{
    const float room = Length() - barSize_;
    // A length of 206 with a bar of 6 and a fraction of 0.333 gives round(66.6), so 67; a view no
    // longer than its bar gives 0.
    return room > 0 ? std::round(fraction_ * room) : 0;
}

RectF UI_SplitterView::GetBarRect() const
{
    const RectF bounds = UI_GetLocalRectF();
    const float first = FirstLength();
    return Stacked() ? RectF(0, first, bounds.width, barSize_) : RectF(first, 0, barSize_, bounds.height);
}

void UI_SplitterView::Place()
{
    const RectF bounds = UI_GetLocalRectF();
    const float first = FirstLength();
    // Taken as what is left, not from the fraction, so that rounding leaves no gap: 206 - 67 - 6
    // is 133.
    const float rest = std::max(Length() - first - barSize_, 0.0f);
    if (first_)
        first_->UI_SetLocalRectF(Stacked() ? RectF(0, 0, bounds.width, first) : RectF(0, 0, first, bounds.height));
    if (second_)
        second_->UI_SetLocalRectF(Stacked() ? RectF(0, first + barSize_, bounds.width, rest)
                                            : RectF(first + barSize_, 0, rest, bounds.height));
    UI_Invalidate();
}

void UI_SplitterView::SetPane(ui::UI_NodeP& pane, const ui::UI_NodeP& view)
{
    if (pane == view)
        return;
    // A view that has since moved to another parent is no longer ours to remove.
    if (pane && pane->UI_GetParentNode() == this)
        ChildRemove(pane.get());
    pane = view;
    if (view)
        ChildPushBack(view);
    Place();
}

void UI_SplitterView::SetTopLeftView(const ui::UI_NodeP& view) { SetPane(first_, view); }

void UI_SplitterView::SetBottomRightView(const ui::UI_NodeP& view) { SetPane(second_, view); }

bool UI_SplitterView::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (ui::UI_SubView::UI_DoMouseEvent(target, event))
        return true;
    if (event.GetAction() != ui::kMouseAction_Down || event.GetButton() != ui::kMouseButton_Left ||
        !GetBarRect().Contains(event.GetPosition()))
        return false;
    // The distance from the bar's start to the pointer keeps the bar from jumping: pressed at 103
    // on a bar starting at 100, the grab is 3, and a pointer at 153 puts the bar at 150.
    grab_ = (Stacked() ? event.GetPosition().y : event.GetPosition().x) - FirstLength();
    dragStart_ = fraction_;
    dragging_ = true;
    ControlDrag::Begin(this, this, event);
    return true;
}

void UI_SplitterView::DragMoved(const ui::MouseEvent& event)
{
    const float room = Length() - barSize_;
    if (!(room > 0))
        return;
    const float along = (Stacked() ? event.GetPosition().y : event.GetPosition().x) - grab_;
    float proposed = std::clamp(along / room, 0.0f, 1.0f);
    // The local copy keeps the function alive even if it replaces itself through
    // SetSplitValidationFunction while it runs.
    if (const std::shared_ptr<SplitValidationFunction> validate = validate_; validate && *validate) {
        const HoldWhileCalling held(this);
        proposed = (*validate)(proposed);
    }
    // The clamp has to come first, because SetSplitPercentage would read an answer of 1.5 as a
    // percentage and take 0.015.
    SetSplitPercentage(std::clamp(proposed, 0.0f, 1.0f));
}

void UI_SplitterView::DragReleased(const ui::MouseEvent& event) { dragging_ = false; }

void UI_SplitterView::DragCancelled()
{
    dragging_ = false;
    SetSplitPercentage(dragStart_);
}

bool UI_SplitterView::UI_DoCursor(const ui::PointF& point, uint8_t modifiers)
{
    // During a drag the resize cursor stays even when the pointer has left the bar.
    if (!dragging_ && !GetBarRect().Contains(point))
        return ui::UI_SubView::UI_DoCursor(point, modifiers);
    ui::UI_NodeManager::Get()->GetResourceManager()->DisplayCursor(Stacked() ? utility::kCursorID_ResizeVertical
                                                                             : utility::kCursorID_ResizeHorizontal);
    return true;
}

void UI_SplitterView::UI_Draw(vellam::Vellam& context)
{
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    state.pressed = dragging_;
    look::SplitterHandle(context, GetBarRect(), Stacked(), state);
    ui::UI_SubView::UI_Draw(context);
}

}
