// Tree selection: rows marked selected and listed in the order selected; the change is told after it is made.
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"

#include <algorithm>

namespace qelui::controls {

namespace {

// The row's ancestors from the top down to the row.
std::vector<const UI_MultiColumnTreeRow*> pathTo(const UI_MultiColumnTreeRow* row)
{
    std::vector<const UI_MultiColumnTreeRow*> path;
    for (; row; row = row->GetParentRow().get())
        path.push_back(row);
    std::reverse(path.begin(), path.end());
    return path;
}

}

void UI_MultiColumnTree::SetSupportMultipleSelections(bool multiple)
{
    multiple_ = multiple;
    // Keeps the row that was selected first and redraws, without telling of the change.
    if (!multiple_ && selection_.size() > 1)
        ApplySelection({selection_.front()}, false, true);
}

void UI_MultiColumnTree::SelectRow(const RowP& row, bool replace, bool notify, bool redraw)
{
    SelectRows(RowList{row}, replace, notify, redraw);
}

void UI_MultiColumnTree::SelectRows(const RowList& rows, bool replace, bool notify, bool redraw)
{
    std::vector<Row*> given;
    for (const RowP& row : rows) {
        if (row && row->tree_ == this)
            given.push_back(row.get());
    }
    if (!multiple_) {
        // Adding nothing in single selection leaves the selected row alone. Otherwise the first
        // given row replaces it, and an empty list with replace clears it.
        if (given.empty() && !replace)
            return;
        given.resize(std::min<size_t>(given.size(), 1));
        replace = true;
    }
    std::vector<Row*> wanted = replace ? std::vector<Row*>() : selection_;
    wanted.insert(wanted.end(), given.begin(), given.end());
    // The last given row becomes the start of later ranges and key moves; an empty list leaves
    // both where they were.
    if (!given.empty())
        anchor_ = cursor_ = given.back();
    ApplySelection(wanted, notify, redraw);
}

// The anchor and the cursor stay, so a later Shift click still ranges from the old anchor.
void UI_MultiColumnTree::DeselectAllRows(bool notify) { ApplySelection({}, notify, true); }

void UI_MultiColumnTree::SelectAllRows(bool notify)
{
    if (!multiple_)
        return;
    // Selects the displayed rows; those under a closed row are left out.
    EnsureLayout();
    std::vector<Row*> all(displayed_.Count());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = displayed_.At(i);
    ApplySelection(all, notify, true);
}

void UI_MultiColumnTree::ApplySelection(const std::vector<Row*>& wanted, bool notify, bool redraw)
{
    // Empties the selection, so the wanted rows must not be that same list; callers pass a copy or
    // a new one.
    const std::vector<Row*> old = std::move(selection_);
    selection_.clear();
    for (Row* row : old)
        row->Set(Row::kSelected, false);
    for (Row* row : wanted) {
        // The flag doubles as a test for duplicates: a row wanted twice is listed once, at its
        // first place.
        if (!row->Has(Row::kSelected)) {
            row->Set(Row::kSelected, true);
            selection_.push_back(row);
        }
    }
    // Compares the two as sets. From A, B to B, A the order is updated but nobody is told; from A,
    // B to B, C the sizes match, but A has lost its flag, so it counts as a change.
    const bool changed = old.size() != selection_.size() ||
                         std::any_of(old.begin(), old.end(), [](const Row* row) { return !row->Has(Row::kSelected); });
    if (!changed)
        return;
    if (redraw)
        Redraw();
    if (notify)
        NotifyOfSelectionChanged(GetSelectedRows());
}

UI_MultiColumnTree::RowList UI_MultiColumnTree::GetSelectedRows() const
{
    return RowList(selection_.begin(), selection_.end());
}

UI_MultiColumnTree::RowList UI_MultiColumnTree::GetSelectedRowsSortByRowIndex() const
{
    EnsureLayout();
    RowList rows = GetSelectedRows();
    const auto before = [this](const RowP& a, const RowP& b) {
        const int64_t ia = displayed_.IndexOf(a.get());
        const int64_t ib = displayed_.IndexOf(b.get());
        if (ia >= 0 && ib >= 0)
            return ia < ib;
        // A hidden row: the order of a walk of the whole tree, from where the two paths part.
        const std::vector<const Row*> pa = pathTo(a.get());
        const std::vector<const Row*> pb = pathTo(b.get());
        const auto parted = std::mismatch(pa.begin(), pa.end(), pb.begin(), pb.end());
        // One path is the start of the other, so one row is an ancestor of the other and comes
        // first.
        if (parted.first == pa.end() || parted.second == pb.end())
            return pa.size() < pb.size();
        // The rows where the paths part are siblings, so their indexes compare: a row below top
        // row 0 comes before one below top row 2, whatever their depths.
        return (*parted.first)->siblingIndex_ < (*parted.second)->siblingIndex_;
    };
    std::sort(rows.begin(), rows.end(), before);
    return rows;
}

void UI_MultiColumnTree::NotifyOfSelectionChanged(const RowList&) {}

bool UI_MultiColumnTree::NotifyOfRowContextMenu(const RowP&, const PointF&, ui::UI_Node*, int32_t) { return false; }

void UI_MultiColumnTree::ClickSelect(const RowP& row, uint8_t modifiers)
{
    if (multiple_ && (modifiers & ui::kModKey_Shift) && anchor_)
        return ExtendSelectionTo(row);
    if (multiple_ && (modifiers & ui::kModKey_Command)) {
        std::vector<Row*> wanted = selection_;
        const auto found = std::find(wanted.begin(), wanted.end(), row.get());
        if (found == wanted.end())
            wanted.push_back(row.get());
        else
            wanted.erase(found);
        // The toggled row becomes the anchor even when the click has just deselected it.
        anchor_ = cursor_ = row.get();
        return ApplySelection(wanted, true, true);
    }
    MoveSelectionTo(row);
}

void UI_MultiColumnTree::MoveSelectionTo(const RowP& row)
{
    // Set before the change is told: a listener may remove the row, and ReleaseSubtree then clears
    // both pointers. Setting them afterwards could leave them dangling.
    anchor_ = cursor_ = row.get();
    ApplySelection({row.get()}, true, true);
}

void UI_MultiColumnTree::ExtendSelectionTo(const RowP& row)
{
    EnsureLayout();
    // An anchor that is missing or hidden under a closed row gives -1, and the range becomes a
    // plain move to the row.
    const int64_t from = anchor_ ? displayed_.IndexOf(anchor_) : -1;
    const int64_t to = displayed_.IndexOf(row.get());
    if (!multiple_ || from < 0 || to < 0)
        return MoveSelectionTo(row);
    std::vector<Row*> range;
    // Works in either direction: from an anchor at 5 to a row at 2, rows 2 to 5 are selected,
    // listed from the top.
    for (int64_t i = std::min(from, to); i <= std::max(from, to); ++i)
        range.push_back(displayed_.At(static_cast<size_t>(i)));
    // The anchor stays put, so the next extension starts from the same row and can shrink the
    // range as well as grow it.
    cursor_ = row.get();
    ApplySelection(range, true, true);
}

}
