// Tree header rows: their columns, which the tree follows, the sort state, and the drags and clicks of the user.
#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"

#include "toolkit/qelui/controls/ControlLook.h"
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/utility/ResourceManager.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>
#include <cmath>

namespace qelui::controls {

using qelcore::geom::RectF;

namespace {

// How near a divider the pointer grabs it, how narrow a drag makes a column, how far a title moves before it is
// dragged, and the room of the sort indicator.
constexpr float kDividerReach = 3;
constexpr float kMinimumDraggedWidth = 8;
constexpr float kMoveDistance = 4;
// The triangle starts 3 into this room and is 8 wide, which leaves 3 free at the title's right
// edge.
constexpr float kIndicatorRoom = 14;

}

// tree_ is set before AttachHeader runs, so the tree is handed a header that already points back
// at it. A header made with null works as a plain list of columns.
UI_MultiColumnTreeHeaderRow::UI_MultiColumnTreeHeaderRow(UI_MultiColumnTree* tree) : tree_(tree)
{
    UI_SetWantsKeyboardFocus(false);
    if (tree_)
        tree_->AttachHeader(this);
}

UI_MultiColumnTreeHeaderRow::~UI_MultiColumnTreeHeaderRow() = default;

// The position one past the last column counts as outside the columns, which InsertColumn takes as
// the end.
uint32_t UI_MultiColumnTreeHeaderRow::AppendColumn(const std::u16string& name, uint32_t flags)
{
    return InsertColumn(name, static_cast<int32_t>(columns_.size()), flags);
}

uint32_t UI_MultiColumnTreeHeaderRow::InsertColumn(const std::u16string& name, int32_t position, uint32_t)
{
    const int32_t count = static_cast<int32_t>(columns_.size());
    // Returning before lastId_ advances means that a refused column uses up no identifier.
    if (count >= TreeColumns::kMostColumns)
        return 0;
    // With 3 columns, position 1 inserts before the second; 3, 7 or -1 all become 3, the end.
    const int32_t at = position >= 0 && position < count ? position : count;
    // The count goes up before it is used, so the first identifier is 1 and 0 stays free to mean
    // no column.
    columns_.insert(columns_.begin() + at, Column{++lastId_, name});
    if (tree_)
        tree_->HeaderColumnInserted(at);
    UI_Invalidate();
    return lastId_;
}

void UI_MultiColumnTreeHeaderRow::RemoveColumn(uint32_t id)
{
    const int32_t position = GetIndexOfColumn(id);
    if (position < 0)
        return;
    columns_.erase(columns_.begin() + position);
    // The sort must not go on naming a column that is gone. The direction stays as it was.
    if (sortColumn_ == id)
        sortColumn_ = 0;
    // The position is the one the column had before it was erased; the header's own list is
    // already shorter here.
    if (tree_)
        tree_->HeaderColumnRemoved(position);
    UI_Invalidate();
}

// Positions shift with each insertion, removal and move, so an identifier is looked up afresh
// whenever its position is needed.
int32_t UI_MultiColumnTreeHeaderRow::GetIndexOfColumn(uint32_t id) const
{
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].id == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

uint32_t UI_MultiColumnTreeHeaderRow::GetColumnAt(int32_t position) const
{
    return position >= 0 && static_cast<size_t>(position) < columns_.size() ? columns_[static_cast<size_t>(position)].id
                                                                             : 0;
}

void UI_MultiColumnTreeHeaderRow::SetColumnName(uint32_t id, const std::u16string& name)
{
    const int32_t position = GetIndexOfColumn(id);
    if (position < 0)
        return;
    columns_[static_cast<size_t>(position)].name = name;
    UI_Invalidate();
}

std::u16string UI_MultiColumnTreeHeaderRow::GetColumnName(uint32_t id) const
{
    const int32_t position = GetIndexOfColumn(id);
    return position < 0 ? std::u16string() : columns_[static_cast<size_t>(position)].name;
}

void UI_MultiColumnTreeHeaderRow::SetSortColumn(uint32_t id)
{
    // 0 passes this test on purpose: it clears the sort column.
    if (id != 0 && GetIndexOfColumn(id) < 0)
        return;
    sortColumn_ = id;
    UI_Invalidate();
}

void UI_MultiColumnTreeHeaderRow::SetSortDirection(bool ascending)
{
    ascending_ = ascending;
    UI_Invalidate();
}

void UI_MultiColumnTreeHeaderRow::ShowSortIndicator(bool show)
{
    indicator_ = show;
    UI_Invalidate();
}

// The header keeps only identifiers and names. Left edge and width come from the tree, so titles
// and hit tests follow its columns, and without a tree the rectangle is empty.
RectF UI_MultiColumnTreeHeaderRow::GetColumnRect(int32_t position) const
{
    if (!tree_ || position < 0 || static_cast<size_t>(position) >= columns_.size())
        return {};
    return RectF(tree_->ColumnLeftIn(*this, position), 0, tree_->GetColumnWidth(position), UI_GetLocalRectF().height);
}

int32_t UI_MultiColumnTreeHeaderRow::DividerAt(float x) const
{
    // Searching from the right lets the later column win where two dividers are in reach. If
    // column 1 has no width and shares its right edge 100 with column 0, a press at 101 takes
    // column 1, so it can be dragged open again.
    for (int32_t i = static_cast<int32_t>(columns_.size()) - 1; i >= 0; --i) {
        if (std::fabs(GetColumnRect(i).Right() - x) <= kDividerReach)
            return i;
    }
    return -1;
}

int32_t UI_MultiColumnTreeHeaderRow::TitleAt(float x) const
{
    for (int32_t i = 0; i < static_cast<int32_t>(columns_.size()); ++i) {
        const RectF title = GetColumnRect(i);
        // The right edge is left out, so a shared edge belongs to one title only: with titles 0 to
        // 100 and 100 to 200, x = 100 gives 1.
        if (x >= title.left && x < title.Right())
            return i;
    }
    return -1;
}

// With three titles of width 100 from 0, the middles are 50, 150 and 250: x = 160 gives 2, before
// the third title, and x = 260 gives 3, which is returned as -1.
int32_t UI_MultiColumnTreeHeaderRow::InsertionAt(float x) const
{
    int32_t position = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(columns_.size()); ++i) {
        const RectF title = GetColumnRect(i);
        if (title.left + title.width / 2 < x)
            position = i + 1;
    }
    return position == static_cast<int32_t>(columns_.size()) ? -1 : position;
}

void UI_MultiColumnTreeHeaderRow::ClickTitle(int32_t position)
{
    const uint32_t id = GetColumnAt(position);
    if (id == 0)
        return;
    // The calls below leave this class, and the header is still used after SortTree, so it is held
    // until the end.
    const HoldWhileCalling held(this);
    // Clicking the sorted title again flips the direction; another title takes over the sort with
    // the present direction. Both are settled before the tree sorts, and the change is told last,
    // when the rows are in their new order.
    if (id == sortColumn_)
        ascending_ = !ascending_;
    else
        sortColumn_ = id;
    UI_Invalidate();
    if (tree_)
        tree_->SortTree();
    TellValueChanged();
}

void UI_MultiColumnTreeHeaderRow::MoveColumn(int32_t from, int32_t to)
{
    const int32_t count = static_cast<int32_t>(columns_.size());
    // The target counts in the old order, so both from and from + 1 mean the place the column
    // already has, as does the end for the last column.
    if (from < 0 || from >= count || to == from || to == from + 1 || (to < 0 && from == count - 1))
        return;
    // A copy, because the erase below destroys the element.
    const Column column = columns_[static_cast<size_t>(from)];
    columns_.erase(columns_.begin() + from);
    // Erasing moves later columns down by one, so a target right of the column drops by one. For A
    // B C D, moving 0 to 2 erases A and inserts it at 1: B A C D. Moving 3 to 1 needs no
    // correction, and -1 inserts at 3, the end.
    columns_.insert(columns_.begin() + (to < 0 ? count - 1 : to > from ? to - 1 : to), column);
    UI_Invalidate();
    // The tree gets both positions in the old order, with -1 still meaning the end.
    if (tree_)
        tree_->HeaderColumnMoved(from, to);
}

bool UI_MultiColumnTreeHeaderRow::UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event)
{
    if (UI_InteractiveControlView::UI_DoMouseEvent(target, event))
        return true;
    if (!tree_ || event.GetAction() != ui::kMouseAction_Down || event.GetButton() != ui::kMouseButton_Left)
        return false;
    const float x = event.GetPosition().x;
    const int32_t divider = DividerAt(x);
    // Dividers go first because their reach overlaps the titles on both sides. For a resize, the
    // column is the one whose right edge was grabbed.
    const int32_t title = divider >= 0 ? divider : TitleAt(x);
    if (title < 0)
        return false;
    drag_ = divider >= 0 ? Drag::Resize : Drag::Title;
    dragColumn_ = title;
    dragStart_ = dragAt_ = x;
    dragStartWidth_ = tree_->GetColumnWidth(title);
    moving_ = false;
    // The drag's state is complete before Begin makes this header the drag's target.
    ControlDrag::Begin(this, this, event);
    UI_Invalidate();
    return true;
}

bool UI_MultiColumnTreeHeaderRow::UI_DoCursor(const ui::PointF& point, uint8_t modifiers)
{
    // While a resize runs the cursor stays, even when the pointer has left the divider's reach, as
    // it does once the width stops at its minimum.
    if (drag_ != Drag::Resize && DividerAt(point.x) < 0)
        return UI_InteractiveControlView::UI_DoCursor(point, modifiers);
    ui::UI_NodeManager::Get()->GetResourceManager()->DisplayCursor(utility::kCursorID_ResizeHorizontal);
    return true;
}

void UI_MultiColumnTreeHeaderRow::DragMoved(const ui::MouseEvent& event)
{
    const HoldWhileCalling held(this);
    dragAt_ = event.GetPosition().x;
    if (drag_ == Drag::Resize && tree_) {
        // The width is worked out from the start of the drag, not from the last move, so nothing
        // adds up and the divider meets the pointer again after the minimum. Width 100 grabbed at
        // 200: at 230 it is 130, at 50 it would be -50 and becomes 8.
        const float width = std::max(dragStartWidth_ + dragAt_ - dragStart_, kMinimumDraggedWidth);
        tree_->ColumnResizedByUser(dragColumn_, width);
    } else if (drag_ == Drag::Title) {
        // Once set, this stays set for the drag: bringing the title back to its start does not
        // turn the move into a click. With moves disallowed it stays false, and the release sorts.
        moving_ = moving_ || (allowMove_ && std::fabs(dragAt_ - dragStart_) > kMoveDistance);
        UI_Invalidate();
    }
}

void UI_MultiColumnTreeHeaderRow::DragReleased(const ui::MouseEvent& event)
{
    const HoldWhileCalling held(this);
    // The drag is ended before the move or click runs, so code called from there finds no drag in
    // progress. A resize needs nothing more, since each move already applied its width.
    const Drag drag = drag_;
    drag_ = Drag::None;
    UI_Invalidate();
    if (drag == Drag::Title && moving_)
        MoveColumn(dragColumn_, InsertionAt(event.GetPosition().x));
    else if (drag == Drag::Title)
        ClickTitle(dragColumn_);
}

void UI_MultiColumnTreeHeaderRow::DragCancelled()
{
    const HoldWhileCalling held(this);
    // Only a resize has changed anything by now, so its starting width is put back. A title drag
    // acts on release alone.
    if (drag_ == Drag::Resize && tree_)
        tree_->ColumnResizedByUser(dragColumn_, dragStartWidth_);
    drag_ = Drag::None;
    UI_Invalidate();
}

void UI_MultiColumnTreeHeaderRow::UI_Draw(vellam::Vellam& context)
{
    const RectF bounds = UI_GetLocalRectF();
    look::State state;
    state.enabled = UI_IsEnabledInTree();
    // The part right of the last title is an empty section.
    const RectF last = GetColumnRect(static_cast<int32_t>(columns_.size()) - 1);
    // Without columns the empty section covers the whole header. The lower bound of 0 covers
    // titles that end left of the header.
    const float end = columns_.empty() ? 0 : std::max(last.Right(), 0.0f);
    if (end < bounds.width)
        DrawSection(context, RectF(end, 0, bounds.width - end, bounds.height), state.enabled, false);
    for (int32_t i = 0; i < static_cast<int32_t>(columns_.size()); ++i)
        DrawTitle(context, i, state.enabled);
    if (drag_ == Drag::Title && moving_ && context.GetSurface()) {
        // The mark uses the same calculation as the release, so it shows where the title will
        // land. It is drawn after the titles to lie on top of them.
        const int32_t to = InsertionAt(dragAt_);
        const float x = to < 0 ? end : GetColumnRect(to).left;
        context.GetSurface()->FillRect(RectF(x - 1, 0, 2, bounds.height), look::TextColor(false, true));
    }
    UI_InteractiveControlView::UI_Draw(context);
}

void UI_MultiColumnTreeHeaderRow::SetThemedSections(int32_t fillColour, int32_t lineColour)
{
    sectionFill_ = fillColour;
    sectionLine_ = lineColour;
    UI_Invalidate();
}

void UI_MultiColumnTreeHeaderRow::DrawSection(vellam::Vellam& context, const RectF& rect, bool enabled,
                                              bool pressed) const
{
    vellam::SurfaceInterface* surface = context.GetSurface();
    // The fill alone decides between theme and style; a line colour with fill 0 has no effect.
    if (sectionFill_ == 0 || !surface) {
        look::State state;
        state.enabled = enabled;
        state.pressed = pressed;
        look::HeaderSection(context, rect, state);
        return;
    }
    surface->FillRect(rect, ui::GetColor(pressed ? ui::kColor_ControlFillPressed : sectionFill_));
    const vellam::ColorRGBA line = ui::GetColor(sectionLine_);
    // Both lines lie inside the section, at its right and bottom edges, so the section drawn next
    // to it does not cover them.
    surface->FillRect(RectF(rect.Right() - 1, rect.top, 1, rect.height), line);
    surface->FillRect(RectF(rect.left, rect.Bottom() - 1, rect.width, 1), line);
}

void UI_MultiColumnTreeHeaderRow::DrawTitle(vellam::Vellam& context, int32_t position, bool enabled) const
{
    const RectF title = GetColumnRect(position);
    // The negated test also turns away a width that is not a number. Titles wholly outside the
    // header are skipped.
    if (!(title.width > 0) || title.Right() < 0 || title.left > UI_GetLocalRectF().width)
        return;
    // The title looks pressed only while a release would still count as a click.
    DrawSection(context, title, enabled, drag_ == Drag::Title && dragColumn_ == position && !moving_);
    const Column& column = columns_[static_cast<size_t>(position)];
    const bool sorted = indicator_ && column.id == sortColumn_;
    RectF text = title;
    // The text gives way to the indicator: a sorted title 100 wide leaves 86, and one 10 wide
    // leaves 0 rather than a negative width.
    text.width = std::max(title.width - (sorted ? kIndicatorRoom : 0), 0.0f);
    UI_MultiColumnTree::DrawCellString(context, text, column.name, GetTextColor(enabled), GetFontSize(),
                                       UI_MultiColumnTree::GetCellTextLeftInset(), ui::GetFontName(GetFontSizeId()),
                                       u"", GetTextAlignment(), GetTextTruncation());
    vellam::SupplierInterface* supplier = context.GetSupplier();
    if (!sorted || !supplier || !context.GetSurface() || title.width < kIndicatorRoom)
        return;
    // A small triangle pointing up for ascending, down for descending.
    const float x = title.Right() - kIndicatorRoom + 3;
    // Rounded down so that the triangle's flat side lies on a whole coordinate.
    const float y = std::floor(title.top + title.height / 2);
    const vellam::PathP path = supplier->NewPath();
    path->MoveTo(ui::PointF(x, ascending_ ? y + 2 : y - 2));
    path->LineTo(ui::PointF(x + 8, ascending_ ? y + 2 : y - 2));
    path->LineTo(ui::PointF(x + 4, ascending_ ? y - 3 : y + 3));
    path->ClosePath();
    context.GetSurface()->FillPath(*path, *supplier->NewBrush(GetTextColor(enabled)), true);
}

}
