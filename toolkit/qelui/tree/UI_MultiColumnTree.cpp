// Multi-column trees: the scroll view, the lazy layout, the geometry of rows and cells, columns and the look.
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"

#include "toolkit/qelui/tree/RowExtras.h"
#include "toolkit/qelui/tree/TreeContentView.h"
#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace qelui::controls {

// The test also sends NaN to the default height of 18.
UI_MultiColumnTree::UI_MultiColumnTree(int32_t columns, float rowHeight)
    : content_(new TreeContentView(this)), columns_(columns), rowHeight_(rowHeight > 0 ? rowHeight : 18),
      life_(std::make_shared<char>())
{
    UI_SetWantsKeyboardFocus(true);
    MakeScrollView(UI_ScrollView::kScrollBarsWhenNeeded);
}

UI_MultiColumnTree::~UI_MultiColumnTree()
{
    // The content and the header are reference-counted and may outlive the tree, so both are told
    // before its members go.
    content_->Forget();
    if (header_)
        header_->ForgetTree();
    // Rows that others still hold leave the tree; the rest go with the list.
    selection_.clear();
    for (const RowP& row : topRows_)
        ReleaseSubtree(row.get());
}

void UI_MultiColumnTree::Init(uint32_t flags) { MakeScrollView(flags); }

// Serves the constructor and Init alike. An old scroll view is removed first, and the same content
// view goes into the new one, so nothing about the rows is rebuilt.
void UI_MultiColumnTree::MakeScrollView(uint32_t flags)
{
    if (scroll_)
        ChildRemove(scroll_.get());
    scroll_ = new UI_ScrollView(flags, content_);
    // The header follows the horizontal scroll.
    scroll_->NotifyWhenChanged([life = std::weak_ptr<char>(life_), this](const MessageT&) {
        // This test must come before any use of the captured tree pointer, which dangles once the
        // tree is gone.
        if (life.expired())
            return;
        RedrawHeader();
        TellRowsComingIntoView();
    });
    ChildPushBack(scroll_);
    Place();
    MarkLayoutDirty();
    Redraw();
}

UI_ScrollView* UI_MultiColumnTree::GetScrollView() const
{
    EnsureLayout();
    return scroll_.get();
}

boost::intrusive_ptr<UI_MultiColumnTreeHeaderRow> UI_MultiColumnTree::GetHeaderRow() const { return header_; }

// A border takes 1 from each side, so bounds 100 wide leave 98 for the scroll view. The lower
// limit of 0 keeps a tiny tree from giving it a negative size.
void UI_MultiColumnTree::Place()
{
    const RectF bounds = UI_GetLocalRectF();
    const float inset = showBorder_ ? 1.0f : 0.0f;
    scroll_->UI_SetLocalRectF(RectF(inset, inset, std::max(bounds.width - 2 * inset, 0.0f),
                                    std::max(bounds.height - 2 * inset, 0.0f)));
}

void UI_MultiColumnTree::UI_SizeChanged(const RectF& bounds)
{
    const HoldWhileCalling held(this);
    // The viewable width is measured on both sides of Place, so the columns share what the rows
    // really gained or lost: 300 to 340 hands out 40. A width of 0 before means there is nothing
    // to compare with, and the columns keep their widths.
    const float before = scroll_->GetViewableRectF().width;
    Place();
    const float after = scroll_->GetViewableRectF().width;
    if (before > 0 && after != before)
        columns_.ShareWidthChange(after - before);
    ContentSizeChanged();
    UI_SubView::UI_SizeChanged(bounds);
}

// Changes only set the dirty flag, and readers of row positions call this first, so many changes
// in a row cost one rebuild. It is const because getters need it; what it updates is mutable or
// reached through pointers.
void UI_MultiColumnTree::EnsureLayout() const
{
    if (!layoutDirty_)
        return;
    // Cleared before the work, so that a call that comes back here during it, for example from a
    // scroll view notice through GetVisibleRows, does not start a second rebuild.
    layoutDirty_ = false;
    // The rows come first: the content height and the custom children's places are both read from
    // this list.
    displayed_.Rebuild(topRows_, customRows_, rowHeight_);
    UpdateContentRect();
    PlaceCustomChildren();
}

void UI_MultiColumnTree::ForgetDisplayedRows()
{
    // Setting the flag alone would leave the old rows in the list until the next layout.
    displayed_.Clear();
    layoutDirty_ = true;
}

void UI_MultiColumnTree::UpdateContentRect() const
{
    const RectF content(0, 0, columns_.TotalWidth(), static_cast<float>(displayed_.TotalHeight()));
    // Setting the rectangle only when it differs spares the scroll view needless changes.
    if (scroll_->GetContentRectF() != content)
        scroll_->SetContentRectF(content);
}

void UI_MultiColumnTree::PlaceCustomChildren() const
{
    // The wider of columns and view, so a custom child fills the view even when the columns are
    // narrow.
    const float width = std::max(columns_.TotalWidth(), scroll_->GetViewableRectF().width);
    for (Row* row : customRows_) {
        const RowExtras* extras = RowExtras::Find(row);
        if (!extras || !extras->customChild)
            continue;
        // A row inside a closed one has no index, and its custom child is hidden below. Otherwise
        // the child starts right under the row's cells: a row at 36 with height 18 puts it at 54.
        const int64_t index = displayed_.IndexOf(row);
        if (index >= 0) {
            const double top = displayed_.Top(static_cast<size_t>(index)) + rowHeight_;
            extras->customChild->UI_SetLocalRectF(
                RectF(0, static_cast<float>(top), width, extras->customChildHeight));
        }
        extras->customChild->UI_Show(index >= 0);
    }
}

void UI_MultiColumnTree::ContentSizeChanged()
{
    // With a dirty layout the positions are stale, and the next EnsureLayout does both steps
    // anyway.
    if (!layoutDirty_) {
        UpdateContentRect();
        PlaceCustomChildren();
    }
    Redraw();
    RedrawHeader();
}

void UI_MultiColumnTree::Redraw()
{
    if (deferDepth_ == 0)
        UI_Invalidate();
}

void UI_MultiColumnTree::RedrawHeader() const
{
    if (header_)
        header_->UI_Invalidate();
}

int32_t UI_MultiColumnTree::DepthOf(const Row* row) const
{
    // The row itself counts: a top-level row gives 1, its child 2, null 0.
    int32_t depth = 0;
    for (; row; row = row->parent_)
        ++depth;
    return depth;
}

int32_t UI_MultiColumnTree::GetRowDepth(const RowP& row) const
{
    return row && row->tree_ == this ? DepthOf(row.get()) : 0;
}

RectF UI_MultiColumnTree::CellRectOf(const Row* row, int32_t column) const
{
    EnsureLayout();
    const int64_t index = displayed_.IndexOf(row);
    return index < 0 ? RectF() : CellRectAt(row, static_cast<size_t>(index), column);
}

RectF UI_MultiColumnTree::CellRectAt(const Row* row, size_t index, int32_t column) const
{
    if (!columns_.IsColumn(column))
        return {};
    float left = columns_.Left(column);
    float width = columns_.Width(column);
    // Only the hierarchy column is indented. At depth 2 with indent 16, a column at 0 and 100 wide
    // gives a cell from 32, 68 wide. The indent is capped at the column's width, so a narrow
    // column yields an empty cell, not a negative one.
    if (column == columns_.HierarchyColumn() && allowChildren_) {
        const float indent = std::min(static_cast<float>(DepthOf(row)) * indent_, width);
        left += indent;
        width -= indent;
    }
    return RectF(left, static_cast<float>(displayed_.Top(index)), width, rowHeight_);
}

bool UI_MultiColumnTree::ShowsTriangle(const Row* row) const
{
    return allowChildren_ && (row->HasChild() || row->GetCanHaveChildren());
}

RectF UI_MultiColumnTree::TriangleRect(const Row* row, size_t index) const
{
    const int32_t column = columns_.HierarchyColumn();
    if (!ShowsTriangle(row) || !columns_.IsColumn(column))
        return {};
    // The triangle takes the last indent step before the cell: at depth 2 with indent 16 it spans
    // 16 to 32, where the cell starts.
    const float left = columns_.Left(column) + static_cast<float>(DepthOf(row) - 1) * indent_;
    // Cut at the column's right edge. In a column too narrow for the depth the right falls left of
    // the start, and the width becomes 0.
    const float right = std::min(left + indent_, columns_.Left(column) + columns_.Width(column));
    return RectF(left, static_cast<float>(displayed_.Top(index)), std::max(right - left, 0.0f), rowHeight_);
}

bool UI_MultiColumnTree::FindCellAtPoint(const PointF& point, RowP& row, int32_t& column) const
{
    EnsureLayout();
    const PointF global = UI_LocalToGlobalF(point);
    // The content reaches beyond what is shown, so a point outside the viewable part must be
    // refused before it is turned into content coordinates.
    if (!scroll_->GetViewableRectF().Contains(scroll_->UI_GlobalToLocalF(global)))
        return false;
    const PointF at = content_->UI_GlobalToLocalF(global);
    const int64_t index = displayed_.IndexAt(at.y);
    // A custom child's space below the cells belongs to no cell, hence the second test against the
    // row height.
    if (index < 0 || at.y >= displayed_.Top(static_cast<size_t>(index)) + rowHeight_)
        return false;
    const int32_t hit = columns_.ColumnAt(at.x);
    if (hit < 0)
        return false;
    // The outputs are written only on success; after false the caller's values are untouched.
    row = displayed_.At(static_cast<size_t>(index));
    column = hit;
    return true;
}

bool UI_MultiColumnTree::IsRowVisible(const RowP& row) const
{
    if (!row || row->tree_ != this)
        return false;
    EnsureLayout();
    const int64_t index = displayed_.IndexOf(row.get());
    if (index < 0)
        return false;
    const RectF viewed = scroll_->GetViewedContentRectF();
    const double top = displayed_.Top(static_cast<size_t>(index));
    // Both comparisons are strict: a row from 18 to 36 is not visible in a view that starts at 36.
    // Only the cells count, not a custom child below them.
    return top < viewed.Bottom() && top + rowHeight_ > viewed.top;
}

UI_MultiColumnTree::RowList UI_MultiColumnTree::GetVisibleRows() const
{
    EnsureLayout();
    RowList visible;
    const RectF viewed = scroll_->GetViewedContentRectF();
    // Starts at the row under the view's top instead of the first row, so the cost follows the
    // rows in view. No row there gives -1, which becomes 0.
    for (int64_t i = std::max<int64_t>(displayed_.IndexAt(viewed.top), 0);
         static_cast<size_t>(i) < displayed_.Count() && displayed_.Top(static_cast<size_t>(i)) < viewed.Bottom(); ++i) {
        // The first row's cells may have scrolled out while its custom child still shows; such a
        // row is left out.
        if (displayed_.Top(static_cast<size_t>(i)) + rowHeight_ > viewed.top)
            visible.emplace_back(displayed_.At(static_cast<size_t>(i)));
    }
    return visible;
}

UI_MultiColumnTree::RowList UI_MultiColumnTree::GetOpenedRows() const
{
    EnsureLayout();
    RowList opened;
    for (size_t i = 0; i < displayed_.Count(); ++i) {
        if (displayed_.At(i)->IsOpenFlag())
            opened.emplace_back(displayed_.At(i));
    }
    return opened;
}

void UI_MultiColumnTree::ScrollRowIntoView(const RowP& row, bool toTop, int32_t)
{
    if (!row || row->tree_ != this)
        return;
    EnsureLayout();
    const int64_t index = displayed_.IndexOf(row.get());
    // A row inside a closed one has no place to scroll to; its parents are not opened.
    if (index < 0)
        return;
    const HoldWhileCalling held(this);
    const RectF viewed = scroll_->GetViewedContentRectF();
    const float top = static_cast<float>(displayed_.Top(static_cast<size_t>(index)));
    if (toTop)
        scroll_->ScrollTo(PointF(viewed.left, top));
    else
        scroll_->ScrollIntoView(RectF(viewed.left, top, 0, rowHeight_));
    TellRowsComingIntoView();
}

void UI_MultiColumnTree::TellRowsComingIntoView()
{
    // Returns without touching the remembered rows, so whatever comes into view during a deferral
    // is still news to the next call.
    if (!visibilityChanged_ || deferDepth_ > 0)
        return;
    const HoldWhileCalling held(this);
    // The new list is stored before any function runs, so a nested call compares with it and does
    // not tell the same rows again. With A and B before and B and C now, only C is told.
    const RowList before = std::exchange(toldVisible_, GetVisibleRows());
    std::unordered_set<const Row*> seen;
    for (const RowP& row : before)
        seen.insert(row.get());
    // A copy, because a nested call may replace the member during the loop.
    const RowList now = toldVisible_;
    for (const RowP& row : now) {
        // An earlier call may have removed this row from the tree.
        if (!seen.count(row.get()) && row->tree_ == this)
            CallTreeFunction(visibilityChanged_, row.get());
    }
}

float UI_MultiColumnTree::GetOpenedRowsFirstColumnMinWidth() const
{
    EnsureLayout();
    // A deepest displayed row at depth 3 with indent 16 needs 48.
    return allowChildren_ ? static_cast<float>(displayed_.MaxDepth()) * indent_ : 0;
}

void UI_MultiColumnTree::SetNumberOfColumns(int32_t count)
{
    // Column changes leave the rows' tops alone, so the content size is updated without marking
    // the layout dirty.
    columns_.SetCount(count);
    ContentSizeChanged();
}

void UI_MultiColumnTree::AttachHeader(UI_MultiColumnTreeHeaderRow* header)
{
    // A replaced header must let go of the tree; attaching the same header again only takes over
    // its column count.
    if (header_ && header_ != header)
        header_->ForgetTree();
    header_ = header;
    columns_.SetCount(static_cast<int32_t>(header->GetCountOfColumns()));
    ContentSizeChanged();
}

void UI_MultiColumnTree::HeaderColumnInserted(int32_t position)
{
    columns_.Insert(position);
    ContentSizeChanged();
}

void UI_MultiColumnTree::HeaderColumnRemoved(int32_t position)
{
    columns_.Remove(position);
    ContentSizeChanged();
}

void UI_MultiColumnTree::HeaderColumnMoved(int32_t from, int32_t to)
{
    const HoldWhileCalling held(this);
    columns_.Move(from, to);
    ContentSizeChanged();
    // Told last, so the function already sees the new column order.
    CallTreeFunction(columnMoved_, from, to);
}

void UI_MultiColumnTree::ColumnResizedByUser(int32_t column, float width)
{
    const HoldWhileCalling held(this);
    // A width that changes nothing or is refused ends here and is not told.
    if (!columns_.SetWidth(column, width))
        return;
    ContentSizeChanged();
    // Passes the width now stored, not the one asked for. SetColumnWidth does not tell this
    // function.
    CallTreeFunction(columnResized_, column, columns_.Width(column));
}

float UI_MultiColumnTree::ColumnLeftIn(const ui::UI_Node& node, int32_t column) const
{
    // Going through global coordinates takes in the horizontal scroll, which keeps the header in
    // line with the cells. Only x is used, so the 0 for y is arbitrary.
    return node.UI_GlobalToLocalF(content_->UI_LocalToGlobalF(PointF(columns_.Left(column), 0))).x;
}

void UI_MultiColumnTree::SetRowHeight(float height)
{
    // Written as a negation so that NaN is refused along with zero and negative heights; the next
    // test refuses infinity.
    if (!(height > 0) || !std::isfinite(height) || height == rowHeight_)
        return;
    rowHeight_ = height;
    // The top of every row after the first depends on the height, so the list must be rebuilt.
    MarkLayoutDirty();
    Redraw();
}

void UI_MultiColumnTree::SetColumnWidth(int32_t column, float width)
{
    if (columns_.SetWidth(column, width))
        ContentSizeChanged();
}

void UI_MultiColumnTree::SetDrawSpinnerBeforeColumn(int32_t column)
{
    columns_.SetHierarchyColumn(column);
    Redraw();
}

void UI_MultiColumnTree::SetDefaultHierarchyIndent(float indent)
{
    // Unlike the row height, an indent of 0 is allowed; NaN and infinity are not.
    if (!(indent >= 0) || !std::isfinite(indent))
        return;
    indent_ = indent;
    Redraw();
}

void UI_MultiColumnTree::SetIndicateFocus(bool indicate)
{
    indicateFocus_ = indicate;
    Redraw();
}

void UI_MultiColumnTree::SetShowBorder(bool show)
{
    showBorder_ = show;
    // The border changes the inset, so the scroll view is placed before the content is fitted to
    // it.
    Place();
    ContentSizeChanged();
}

void UI_MultiColumnTree::SetDrawGridLines(bool horizontal, bool vertical)
{
    gridHorizontal_ = horizontal;
    gridVertical_ = vertical;
    Redraw();
}

void UI_MultiColumnTree::SetGridLineColors(const vellam::ColorRGBA& horizontal, const vellam::ColorRGBA& vertical)
{
    gridColours_[0] = horizontal;
    gridColours_[1] = vertical;
    Redraw();
}

void UI_MultiColumnTree::SetAllowChildren(bool allow)
{
    // Open flags and the displayed rows stay as they are: child rows still show, only without
    // indent and triangles.
    allowChildren_ = allow;
    Redraw();
}

void UI_MultiColumnTree::SetDrawCellOfRowCallback(const std::shared_ptr<DrawCellOfRowFunction>& function)
{
    drawCell_ = function;
    Redraw();
}

void UI_MultiColumnTree::SetRowVisibilityChangedCallback(const std::shared_ptr<RowVisibilityChangedFunction>& function)
{
    // Removing the function also lets go of the rows held for comparison.
    visibilityChanged_ = function;
    // Rows in view now are not news: the function hears of those that come into view from here on.
    toldVisible_ = function ? GetVisibleRows() : RowList();
}

void UI_MultiColumnTree::SetRowDisclosureChangedCallback(const std::shared_ptr<RowDisclosureChangedFunction>& function)
{
    // Nothing drawn depends on this function, so no redraw follows; the same goes for the event
    // setters below.
    disclosureChanged_ = function;
}

void UI_MultiColumnTree::SetRowOpenStateChangedCallback(const std::shared_ptr<RowOpenStateChangedFunction>& function)
{
    openStateChanged_ = function;
}

void UI_MultiColumnTree::SetSelectedRowsBeingDraggedCallback(
    const std::shared_ptr<SelectedRowsBeingDraggedFunction>& function)
{
    rowsDragged_ = function;
}

void UI_MultiColumnTree::SetDropSupportCallback(const std::shared_ptr<DropSupportFunction>& function)
{
    dropSupport_ = function;
}

void UI_MultiColumnTree::SetRowSingleClickDownCallback(const std::shared_ptr<RowClickFunction>& function)
{
    clickDown_ = function;
}

void UI_MultiColumnTree::SetRowSingleClickUpCallback(const std::shared_ptr<RowClickFunction>& function)
{
    clickUp_ = function;
}

void UI_MultiColumnTree::SetRowDoubleClickedCallback(const std::shared_ptr<RowClickFunction>& function)
{
    doubleClick_ = function;
}

void UI_MultiColumnTree::SetColumnResizedCallback(const std::shared_ptr<ColumnResizedFunction>& function)
{
    columnResized_ = function;
}

void UI_MultiColumnTree::SetColumnMovedCallback(const std::shared_ptr<ColumnMovedFunction>& function)
{
    columnMoved_ = function;
}

void UI_MultiColumnTree::SetRowSortingFunction(const std::shared_ptr<RowSortingFunction>& function)
{
    // Installing a function sorts nothing by itself; the rows keep their order until SortTree is
    // called.
    sorting_ = function;
}

void UI_MultiColumnTree::SetCellSortDataFunction(const std::shared_ptr<CellSortDataFunction>& function)
{
    sortData_ = function;
}

void UI_MultiColumnTree::SetRowSelectionColorCallback(const std::shared_ptr<RowSelectionColorFunction>& function)
{
    // Unlike the sorting functions, this one affects what is already on screen, hence the redraw.
    selectionColour_ = function;
    Redraw();
}

}
