// Tree rows: their links, flags and side-table data; what needs the tree goes through it.
#include "toolkit/qelui/tree/UI_MultiColumnTreeRow.h"

#include "toolkit/qelui/tree/RowExtras.h"
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"
#include "toolkit/qelui/ui/UI_SubView.h"

namespace qelui::controls {

// A million rows must stay cheap: what few rows need lives in the side table.
static_assert(sizeof(UI_MultiColumnTreeRow) <= 64, "a tree row grew past 64 bytes");

// The open state is a bit in refFlags_, not a member of its own, so it is set in the body.
UI_MultiColumnTreeRow::UI_MultiColumnTreeRow(bool open) { Set(kOpen, open); }

// The selected flag is left out, as the copy is in no tree. kHasExtras is not copied either: the
// copy gets a side-table entry of its own, and only if the original has one.
UI_MultiColumnTreeRow::UI_MultiColumnTreeRow(const UI_MultiColumnTreeRow& other) : RefCountedObject(other)
{
    Set(kOpen, other.Has(kOpen));
    Set(kCanHaveChildren, other.Has(kCanHaveChildren));
    if (const RowExtras* extras = RowExtras::Find(&other)) {
        RowExtras& mine = RowExtras::Make(this);
        mine.background = extras->background;
        // The view itself is not shared; GetCustomChild makes one for the copy when first asked.
        mine.hasCustomChild = extras->hasCustomChild;
        mine.customChildHeight = extras->customChildHeight;
    }
}

UI_MultiColumnTreeRow::~UI_MultiColumnTreeRow()
{
    // The flag spares rows without extras a search of the side table.
    if (Has(kHasExtras))
        RowExtras::Drop(this);
    if (!children_)
        return;
    // Children that go with this row hand their own children to this loop, so that no destructor recurses.
    UI_MultiColumnTreeRowList doomed = std::move(*children_);
    children_.reset();
    while (!doomed.empty()) {
        UI_MultiColumnTreeRowP child = std::move(doomed.back());
        doomed.pop_back();
        // A child that someone else still holds outlives this row and must not point back at it.
        child->parent_ = nullptr;
        // A count of 1 means the list's reference was the last, so the child dies at the end of
        // this pass. Its children are taken out first, which leaves its own destructor nothing to
        // walk. A child held elsewhere keeps its children.
        if (child->GetRefCount() == 1 && child->children_) {
            for (UI_MultiColumnTreeRowP& grandchild : *child->children_)
                doomed.push_back(std::move(grandchild));
            child->children_.reset();
        }
    }
}

UI_MultiColumnTreeRowList& UI_MultiColumnTreeRow::Children()
{
    if (!children_)
        children_ = std::make_unique<UI_MultiColumnTreeRowList>();
    return *children_;
}

void UI_MultiColumnTreeRow::RemoveAllChildRows()
{
    // In a tree, the tree does the removal, as it also keeps the displayed list and the row's
    // place in it.
    if (tree_) {
        tree_->RemoveChildRowsOf(this);
        return;
    }
    if (!children_)
        return;
    // The list is taken out first, so this row already has no children when the local list
    // releases them at the end.
    const std::unique_ptr<UI_MultiColumnTreeRowList> children = std::move(children_);
    for (const UI_MultiColumnTreeRowP& child : *children)
        child->parent_ = nullptr;
}

boost::intrusive_ptr<ui::UI_Node> UI_MultiColumnTreeRow::GetCellView(int32_t) const { return nullptr; }

qelcore::geom::RectF UI_MultiColumnTreeRow::GetCellRect(int32_t column) const
{
    return tree_ ? tree_->CellRectOf(this, column) : qelcore::geom::RectF();
}

void UI_MultiColumnTreeRow::SetCanHaveChildren(bool can)
{
    Set(kCanHaveChildren, can);
    if (tree_)
        tree_->RowLookChanged(this);
}

int64_t UI_MultiColumnTreeRow::GetChildRowIndex(const UI_MultiColumnTreeRow* child) const
{
    // The index is read from the child, without a search, so siblingIndex_ must be kept in step
    // with the child's place in the list.
    return child && child->parent_ == this ? static_cast<int64_t>(child->siblingIndex_) : -1;
}

UI_MultiColumnTreeRowP UI_MultiColumnTreeRow::GetChildRow(int64_t index) const
{
    // A row without a list counts 0 children, so this test also guards the dereference below.
    if (index < 0 || static_cast<uint64_t>(index) >= CountChildRows())
        return nullptr;
    return (*children_)[static_cast<size_t>(index)];
}

const UI_MultiColumnTreeRowList& UI_MultiColumnTreeRow::GetChildRows() const
{
    // One shared empty list lets childless rows return a reference without allocating a list.
    static const UI_MultiColumnTreeRowList none;
    return children_ ? *children_ : none;
}

void UI_MultiColumnTreeRow::SetBackgroundColor(const vellam::ColorRGBA& colour)
{
    // This makes a side-table entry if the row has none, so rows cost more once coloured.
    RowExtras::Make(this).background = colour;
    if (tree_)
        tree_->RowLookChanged(this);
}

std::optional<vellam::ColorRGBA> UI_MultiColumnTreeRow::GetBackgroundColor() const
{
    const RowExtras* extras = RowExtras::Find(this);
    return extras ? extras->background : std::nullopt;
}

bool UI_MultiColumnTreeRow::HasCustomChild() const
{
    const RowExtras* extras = RowExtras::Find(this);
    return extras && extras->hasCustomChild;
}

float UI_MultiColumnTreeRow::GetCustomChildHeight() const
{
    const RowExtras* extras = RowExtras::Find(this);
    // The height counts only while the row has a custom child; otherwise it is 0, whatever the
    // entry holds.
    return extras && extras->hasCustomChild ? extras->customChildHeight : 0;
}

boost::intrusive_ptr<ui::UI_Node> UI_MultiColumnTreeRow::GetCustomChild()
{
    RowExtras* extras = RowExtras::Find(this);
    if (!extras || !extras->hasCustomChild)
        return nullptr;
    if (!extras->customChild) {
        // The view is stored before the tree is told, so a call back into this method returns it
        // instead of making a second.
        extras->customChild = new ui::UI_SubView;
        if (tree_)
            tree_->CustomChildMade(this);
    }
    return extras->customChild;
}

}
