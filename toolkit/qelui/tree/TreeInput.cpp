// Tree input: a click selects alone, Ctrl toggles, Shift ranges (with multiple selection), a click on a triangle
// opens or closes its row, a right click asks for the row's menu; the arrow keys move, open and close, Home, End,
// PageUp and PageDown move too, and Shift with a moving key extends the range. Alt with a triangle or an arrow acts
// on every row below, when allowed.
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"

#include "toolkit/qelui/tree/TreeContentView.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

namespace {

// How far the pointer moves from its press before the selected rows are dragged.
constexpr float kDragDistance = 4;

}

bool UI_MultiColumnTree::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (ui::UI_SubView::UI_DoMouseEvent(target, event))
        return true;
    // Custom children take their own events.
    if (target != content_.get() && content_->UI_IsAncestorOf(target))
        return false;
    switch (event.GetAction()) {
    case ui::kMouseAction_Down:
        return DoMouseDown(event);
    case ui::kMouseAction_Move: {
        const PointF moved = event.GetPosition() - pressPoint_;
        if (pressed_ && allowDragging_ && std::hypot(moved.x, moved.y) > kDragDistance) {
            selectOnRelease_ = false;
            StartRowDrag(event);
        }
        return false;
    }
    case ui::kMouseAction_Up: {
        const RowP row = std::move(pressed_);
        if (!row || row->tree_ != this)
            return false;
        const HoldWhileCalling held(this);
        if (selectOnRelease_) {
            selectOnRelease_ = false;
            MoveSelectionTo(row);
        }
        if (row->tree_ == this)
            CallTreeFunction(clickUp_, row.get(), event.GetPosition(), event.GetModKey(), pressColumn_);
        return true;
    }
    default:
        return false;
    }
}

bool UI_MultiColumnTree::OnTriangle(const Row* row, const PointF& point) const
{
    const int64_t index = displayed_.IndexOf(row);
    return index >= 0 && TriangleRect(row, static_cast<size_t>(index))
                             .Contains(content_->UI_GlobalToLocalF(UI_LocalToGlobalF(point)));
}

bool UI_MultiColumnTree::DoMouseDown(const ui::MouseEvent& event)
{
    const HoldWhileCalling held(this);
    const PointF point = event.GetPosition();
    const uint8_t modifiers = event.GetModKey();
    pressed_ = nullptr;
    selectOnRelease_ = false;
    RowP row;
    int32_t column = -1;
    const bool onRow = FindCellAtPoint(point, row, column);
    if (event.GetButton() == ui::kMouseButton_Right) {
        if (!onRow)
            return false;
        if (!row->Has(Row::kSelected))
            MoveSelectionTo(row);
        if (row->tree_ == this)
            NotifyOfRowContextMenu(row, point, this, column);
        return true;
    }
    if (event.GetButton() != ui::kMouseButton_Left)
        return false;
    if (!onRow) {
        if (!(modifiers & (ui::kModKey_Shift | ui::kModKey_Command)))
            DeselectAllRows(true);
        return true;
    }
    if (OnTriangle(row.get(), point)) {
        SetOpen(row, !row->IsOpenFlag(), openAllViaAlt_ && (modifiers & ui::kModKey_Alt), true);
        return true;
    }
    if (event.GetClickCount() >= 2) {
        CallTreeFunction(doubleClick_, row.get(), point, modifiers, column);
        return true;
    }
    // A press on one of several selected rows may start dragging them all: it selects it alone on release.
    if (!modifiers && row->Has(Row::kSelected) && selection_.size() > 1)
        selectOnRelease_ = true;
    else
        ClickSelect(row, modifiers);
    if (row->tree_ != this)
        return true;
    CallTreeFunction(clickDown_, row.get(), point, modifiers, column);
    if (row->tree_ == this) {
        pressed_ = row;
        pressPoint_ = point;
        pressColumn_ = column;
    }
    return true;
}

bool UI_MultiColumnTree::UI_DoKeyboardEvent(ui::UI_Node* target, const ui::KeyboardEvent& event)
{
    if (ui::UI_SubView::UI_DoKeyboardEvent(target, event))
        return true;
    if (target != this || event.GetAction() != ui::kKeyboardAction_Down)
        return false;
    return DoKey(event);
}

int64_t UI_MultiColumnTree::KeyTarget(const ui::KeyboardEvent& event, int64_t current) const
{
    const int64_t last = static_cast<int64_t>(displayed_.Count()) - 1;
    // A page is a view's rows but one, so that one row stays in sight.
    const double perPage = static_cast<double>(scroll_->GetViewedContentRectF().height) / rowHeight_;
    const int64_t page = perPage >= 2 ? static_cast<int64_t>(std::min(perPage, 1e9)) - 1 : 1;
    int64_t target = 0;
    if (event.IsKey(ui::kKey_End))
        target = last;
    else if (event.IsKey(ui::kKey_Home) || current < 0)
        target = 0;
    else if (event.IsKey(ui::kKey_Up) || event.IsKey(ui::kKey_Down))
        target = current + (event.IsKey(ui::kKey_Up) ? -1 : 1);
    else
        target = current + (event.IsKey(ui::kKey_PageUp) ? -page : page);
    return std::clamp<int64_t>(target, 0, last);
}

bool UI_MultiColumnTree::DoKey(const ui::KeyboardEvent& event)
{
    const bool left = event.IsKey(ui::kKey_Left);
    const bool right = event.IsKey(ui::kKey_Right);
    const bool moving = event.IsKey(ui::kKey_Up) || event.IsKey(ui::kKey_Down) || event.IsKey(ui::kKey_PageUp) ||
                        event.IsKey(ui::kKey_PageDown) || event.IsKey(ui::kKey_Home) || event.IsKey(ui::kKey_End);
    if (!moving && !left && !right)
        return false;
    const HoldWhileCalling held(this);
    EnsureLayout();
    if (displayed_.Count() == 0)
        return true;
    Row* from = cursor_ ? cursor_ : anchor_;
    const int64_t current = from ? displayed_.IndexOf(from) : -1;
    if (moving) {
        const RowP next = displayed_.At(static_cast<size_t>(KeyTarget(event, current)));
        if ((event.GetModKey() & ui::kModKey_Shift) && current >= 0)
            ExtendSelectionTo(next);
        else
            MoveSelectionTo(next);
        ScrollRowIntoView(next, false);
        return true;
    }
    if (current < 0) {
        MoveSelectionTo(displayed_.At(0));
        ScrollRowIntoView(displayed_.At(0), false);
        return true;
    }
    const RowP row = displayed_.At(static_cast<size_t>(current));
    const bool all = openAllViaAlt_ && (event.GetModKey() & ui::kModKey_Alt);
    RowP next;
    if (right && ShowsTriangle(row.get()) && (!row->IsOpenFlag() || all))
        SetOpen(row, true, all, true);
    else if (right)
        next = row->IsOpenFlag() ? row->GetChildRow(0) : nullptr;
    else if (ShowsTriangle(row.get()) && row->IsOpenFlag())
        SetOpen(row, false, all, true);
    else
        next = row->GetParentRow();
    if (next) {
        MoveSelectionTo(next);
        ScrollRowIntoView(next, false);
    }
    return true;
}

}
