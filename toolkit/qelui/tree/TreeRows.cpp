// Tree rows coming and going: appends, inserts and removals, with the walks that give rows to the tree and take
// them back, without recursion.
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelui/tree/RowExtras.h"
#include "toolkit/qelui/tree/TreeContentView.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace qelui::controls {

namespace {

// Calls the function with the row and each row below it, parents first.
template <typename Function>
void forSubtree(UI_MultiColumnTreeRow* row, Function&& function)
{
    // Most rows come and go without children: no list for them.
    if (!row->HasChild()) {
        function(row);
        return;
    }
    std::vector<UI_MultiColumnTreeRow*> pending{row};
    while (!pending.empty()) {
        UI_MultiColumnTreeRow* next = pending.back();
        pending.pop_back();
        // Called before the children are listed. The list is a stack, so siblings come last first:
        // a row with children A and B is visited as row, B, A. Callers must not depend on the
        // order of siblings.
        function(next);
        for (const UI_MultiColumnTreeRowP& child : next->GetChildRows())
            pending.push_back(child.get());
    }
}

}

void UI_MultiColumnTree::Renumber(RowList& siblings, size_t from)
{
    // Keeps each row's sibling index equal to its place in its list, which AddRow and Unlink use
    // to find a row without searching. Rows before the changed place keep their numbers.
    for (size_t i = from; i < siblings.size(); ++i)
        siblings[i]->siblingIndex_ = static_cast<uint32_t>(i);
}

bool UI_MultiColumnTree::RefuseChange(const char* what) const
{
    // Callers test this before they change anything, so a refused call leaves the tree as it was.
    if (changesLocked_ == 0)
        return false;
    qelcore::utility::WriteConsoleLogLine(std::string("The multi-column tree refused to ") + what +
                                          " while it draws or sorts");
    return true;
}

int32_t UI_MultiColumnTree::AppendRow(const RowP& row, const RowP& parent, bool redraw)
{
    return AddRow(row, parent, nullptr, redraw);
}

int32_t UI_MultiColumnTree::InsertRow(const RowP& row, const RowP& parent, const RowP& before, bool redraw,
                                      bool scrollIntoView)
{
    const int32_t index = AddRow(row, parent, before, redraw);
    // A negative index means that the row was not added, so there is nothing to scroll to.
    if (index >= 0 && scrollIntoView)
        ScrollRowIntoView(row, false);
    return index;
}

int32_t UI_MultiColumnTree::AddRow(const RowP& row, const RowP& parent, const RowP& before, bool redraw)
{
    // A row can be in one place only. Both fields are tested because a row below a parent that is
    // in no tree has a parent but no tree.
    if (RefuseChange("add a row") || !row || row->tree_ || row->parent_ || (parent && parent->tree_ != this))
        return -1;
    // The row to insert before must be a direct child of the given parent, or a top row when there
    // is no parent; otherwise its sibling index would refer to another list.
    if (before && (before->tree_ != this || before->parent_ != parent.get()))
        return -1;
    RowList& siblings = parent ? parent->Children() : topRows_;
    // The new row's index is returned as an int32_t, so the list may not grow past what that
    // holds.
    if (siblings.size() >= INT32_MAX)
        return -1;
    // Inserting before B in A, B, C gives index 1; B and C are then renumbered 2 and 3.
    const size_t at = before ? before->siblingIndex_ : siblings.size();
    // Under a closed or hidden parent the displayed rows stay as they are.
    if (!parent || (parent->IsOpenFlag() && (layoutDirty_ || displayed_.IndexOf(parent.get()) >= 0)))
        MarkLayoutDirty();
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), row);
    row->parent_ = parent.get();
    Renumber(siblings, at);
    // The row may arrive with children of its own, so the whole subtree is counted.
    totalRows_ += AdoptSubtree(row.get());
    if (redraw)
        Redraw();
    return static_cast<int32_t>(at);
}

size_t UI_MultiColumnTree::AdoptSubtree(Row* row)
{
    size_t count = 0;
    forSubtree(row, [this, &count](Row* next) {
        next->tree_ = this;
        next->displayIndex_ = Row::kNotDisplayed;
        // A row can be given its custom child before it joins a tree, or keep it from an earlier
        // stay; the child enters the content view here.
        if (next->HasCustomChild())
            CustomChildMade(next);
        ++count;
    });
    return count;
}

bool UI_MultiColumnTree::ReleaseSubtree(Row* row)
{
    bool selected = false;
    size_t count = 0;
    forSubtree(row, [this, &selected, &count](Row* next) {
        // Cleared in the walk because the selection clean-up below recognises released rows by
        // their null tree.
        next->tree_ = nullptr;
        next->displayIndex_ = Row::kNotDisplayed;
        if (next->Has(Row::kSelected)) {
            next->Set(Row::kSelected, false);
            selected = true;
        }
        // The anchor and the cursor are plain pointers and would dangle once the row is gone; the
        // pressed and drag-over rows are dropped with them.
        if (next == anchor_)
            anchor_ = nullptr;
        if (next == cursor_)
            cursor_ = nullptr;
        if (next == pressed_.get())
            pressed_ = nullptr;
        if (next == dragOver_.get())
            dragOver_ = nullptr;
        if (next->HasCustomChild())
            ForgetCustomRow(next);
        ++count;
    });
    // Limited to the total so that the unsigned count cannot wrap below zero.
    totalRows_ -= std::min(count, totalRows_);
    // One pass over the selection after the walk, instead of a search for each released row.
    if (selected)
        selection_.erase(std::remove_if(selection_.begin(), selection_.end(), [](Row* r) { return !r->tree_; }),
                         selection_.end());
    ForgetDisplayedRows();
    return selected;
}

void UI_MultiColumnTree::Unlink(Row* row)
{
    // The list is looked up before the parent is cleared, as the parent is the way to it.
    RowList& siblings = row->parent_ ? *row->parent_->children_ : topRows_;
    const size_t at = row->siblingIndex_;
    row->parent_ = nullptr;
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(at));
    Renumber(siblings, at);
}

void UI_MultiColumnTree::RemoveRow(const RowP& row, bool redraw, bool notify)
{
    if (!row || row->tree_ != this || RefuseChange("remove a row"))
        return;
    const HoldWhileCalling held(this);
    // The tree's list may hold the last other reference; this one keeps the row alive past its
    // erasure in Unlink.
    const RowP heldRow = row;
    // Releasing leaves the parent and the sibling index in place, and Unlink needs both.
    const bool selectionChanged = ReleaseSubtree(row.get());
    Unlink(row.get());
    if (redraw)
        Redraw();
    if (notify && selectionChanged)
        NotifyOfSelectionChanged(GetSelectedRows());
}

void UI_MultiColumnTree::RemoveAllRows(bool notify)
{
    if (RefuseChange("remove all rows"))
        return;
    const HoldWhileCalling held(this);
    const bool hadSelection = !selection_.empty();
    selection_.clear();
    for (const RowP& row : topRows_)
        ReleaseSubtree(row.get());
    // The rows go after the tree is consistent again, in case one's end calls back.
    const RowList removed = std::move(topRows_);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    topRows_.clear();
    totalRows_ = 0;
    Redraw();
    if (notify && hadSelection)
        NotifyOfSelectionChanged({});
}

void UI_MultiColumnTree::RemoveChildRowsOf(Row* row)
{
    if (!row->HasChild() || RefuseChange("remove rows"))
        return;
    const HoldWhileCalling held(this);
    // Taking the list out leaves the row without children before any of them is released, and
    // keeps them alive to the end of this function.
    const std::unique_ptr<RowList> children = std::move(row->children_);
    for (const RowP& child : *children) {
        ReleaseSubtree(child.get());
        child->parent_ = nullptr;
    }
    Redraw();
}

// AddRow has already marked the layout, so only the redraw it may have skipped is left to do.
void UI_MultiColumnTree::LayoutAfterAppendRow(const RowP&) { Redraw(); }

void UI_MultiColumnTree::LayoutAfterInsertRow(const RowP& row, bool scrollIntoView)
{
    Redraw();
    if (scrollIntoView)
        ScrollRowIntoView(row, false);
}

void UI_MultiColumnTree::LayoutAfterRemoveRow() { Redraw(); }

size_t UI_MultiColumnTree::CountRows(bool all) const { return all ? totalRows_ : topRows_.size(); }

UI_MultiColumnTree::RowP UI_MultiColumnTree::GetRow(int64_t index) const
{
    return index >= 0 && static_cast<uint64_t>(index) < topRows_.size() ? topRows_[static_cast<size_t>(index)] : nullptr;
}

void UI_MultiColumnTree::RowLookChanged(const Row* row)
{
    // A row that is not displayed needs no redraw. While the layout is dirty the indexes may be
    // out of date, so it redraws anyway.
    if (layoutDirty_ || displayed_.IndexOf(row) >= 0)
        Redraw();
}

void UI_MultiColumnTree::SetRowHasCustomChild(const RowP& row, bool has, float height)
{
    if (!row || row->tree_ != this)
        return;
    RowExtras& extras = RowExtras::Make(row.get());
    const bool had = extras.hasCustomChild;
    // Must run before the extras change, since ForgetCustomRow finds the old child through them to
    // take it out of the content view.
    if (had)
        ForgetCustomRow(row.get());
    extras.hasCustomChild = has;
    // A height that is zero, negative or not finite is stored as 0.
    extras.customChildHeight = has && height > 0 && std::isfinite(height) ? height : 0;
    if (!has)
        extras.customChild = nullptr;
    else
        CustomChildMade(row.get());
    MarkLayoutDirty();
    Redraw();
}

void UI_MultiColumnTree::CustomChildMade(Row* row)
{
    // A row is listed once, however often it comes here, from joining a tree or from being given a
    // child.
    if (std::find(customRows_.begin(), customRows_.end(), row) == customRows_.end())
        customRows_.push_back(row);
    const RowExtras* extras = RowExtras::Find(row);
    if (extras && extras->customChild && extras->customChild->UI_GetParentNode() != content_.get()) {
        extras->customChild->UI_Show(false);
        content_->ChildPushBack(extras->customChild);
    }
    MarkLayoutDirty();
}

void UI_MultiColumnTree::ForgetCustomRow(Row* row)
{
    // The extras keep the child, so a row that is removed and added again gets it back in the
    // content view.
    customRows_.erase(std::remove(customRows_.begin(), customRows_.end(), row), customRows_.end());
    const RowExtras* extras = RowExtras::Find(row);
    if (extras && extras->customChild && extras->customChild->UI_GetParentNode() == content_.get())
        content_->ChildRemove(extras->customChild.get());
    MarkLayoutDirty();
}

}
