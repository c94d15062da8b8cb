// Opening and closing tree rows: each only marks the displayed rows for listing again, and a deferring scope holds
// back the redraws, and the news of rows coming into view, until its end.
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"

namespace qelui::controls {

UI_MultiColumnTree::ScDeferLayoutForOpenAndCloseRow::ScDeferLayoutForOpenAndCloseRow(UI_MultiColumnTree* tree)
    : tree_(tree)
{
    if (tree_)
        ++tree_->deferDepth_;
}

UI_MultiColumnTree::ScDeferLayoutForOpenAndCloseRow::~ScDeferLayoutForOpenAndCloseRow()
{
    // Scopes can nest, and only the outermost one does the work: with two open, the first to end
    // takes the depth from 2 to 1 and returns, the second takes it to 0 and goes on.
    if (!tree_ || --tree_->deferDepth_ > 0)
        return;
    tree_->EnsureLayout();
    tree_->Redraw();
    tree_->TellRowsComingIntoView();
}

bool UI_MultiColumnTree::IsRowOpen(const RowP& row) const { return row && row->IsOpenFlag(); }

void UI_MultiColumnTree::OpenRow(const RowP& row, bool allBelow) { SetOpen(row, true, allBelow, false); }

void UI_MultiColumnTree::CloseRow(const RowP& row, bool allBelow) { SetOpen(row, false, allBelow, false); }

void UI_MultiColumnTree::OpenAllTopLevelRows()
{
    // Works on a copy, since the functions called by SetOpen may add or remove top rows while the
    // loop runs. A row removed meanwhile fails SetOpen's tree check and is skipped.
    const RowList rows = topRows_;
    for (const RowP& row : rows)
        SetOpen(row, true, false, false);
}

void UI_MultiColumnTree::CloseAllTopLevelRows()
{
    const RowList rows = topRows_;
    for (const RowP& row : rows)
        SetOpen(row, false, false, false);
}

void UI_MultiColumnTree::SetOpen(const RowP& row, bool open, bool allBelow, bool byUser)
{
    if (!row || row->tree_ != this || RefuseChange(open ? "open a row" : "close a row"))
        return;
    const HoldWhileCalling held(this);
    const bool tell = openStateChanged_ != nullptr;
    // Holds references, so that the changed rows outlive whatever the functions called below do to
    // the tree.
    RowList changed;
    bool any = false;
    std::vector<Row*> pending{row.get()};
    while (!pending.empty()) {
        Row* next = pending.back();
        pending.pop_back();
        if (next->IsOpenFlag() != open) {
            // Only a displayed row with children changes what is displayed.
            if (!layoutDirty_ && next->HasChild() && displayed_.IndexOf(next) >= 0)
                MarkLayoutDirty();
            next->Set(Row::kOpen, open);
            any = true;
            if (tell)
                changed.emplace_back(next);
        }
        // Goes on below a row that already had the wanted state, as rows under it may still
        // differ.
        if (allBelow) {
            for (const RowP& child : next->GetChildRows())
                pending.push_back(child.get());
        }
    }
    if (!any)
        return;
    Redraw();
    // Called once for the row the user acted on, even when only rows below it changed, and before
    // the calls for each changed row.
    if (byUser)
        CallTreeFunction(disclosureChanged_, row.get(), open);
    for (const RowP& each : changed)
        CallTreeFunction(openStateChanged_, each.get(), open);
    TellRowsComingIntoView();
}

}
