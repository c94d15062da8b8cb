// A row of the multi-column tree: a counted object holding its children, its parent and its open state. What few
// rows need (a background colour, a custom child, a drag serial) lives in a side table, so that a row stays small.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelcore/utility/RefCountedObject.h"
#include "toolkit/qelui/vellam/Drawing.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qelui::ui {
class UI_Node;
}

namespace qelui::controls {

class UI_MultiColumnTree;
class UI_MultiColumnTreeRow;
using UI_MultiColumnTreeRowP = boost::intrusive_ptr<UI_MultiColumnTreeRow>;
using UI_MultiColumnTreeRowList = std::vector<UI_MultiColumnTreeRowP>;

class UI_MultiColumnTreeRow : public qelcore::utility::RefCountedObject {
public:
    // The flag is the row's open state at first. Any row takes children.
    explicit UI_MultiColumnTreeRow(bool open = false);
    // The copy has the original's open state, flags, colour and custom child height; no tree, parent or children.
    UI_MultiColumnTreeRow(const UI_MultiColumnTreeRow& other);
    UI_MultiColumnTreeRow& operator=(const UI_MultiColumnTreeRow&) = delete;
    ~UI_MultiColumnTreeRow() override;

    // Removes the child rows, through the tree when the row is in one.
    virtual void RemoveAllChildRows();

    // Cells have no views: the tree draws them.
    boost::intrusive_ptr<ui::UI_Node> GetCellView(int32_t column) const;
    // The cell in the tree's content coordinates (in the hierarchy column, the part right of the indent and the
    // triangle); empty while the row is not displayed, and for a column the tree does not have.
    qelcore::geom::RectF GetCellRect(int32_t column) const;

    // A row that can have children shows its triangle even without any.
    void SetCanHaveChildren(bool can);
    bool GetCanHaveChildren() const { return Has(kCanHaveChildren); }
    bool HasChild() const { return children_ && !children_->empty(); }
    size_t CountChildRows() const { return children_ ? children_->size() : 0; }
    // -1 when the row is not a child of this one.
    int64_t GetChildRowIndex(const UI_MultiColumnTreeRow* child) const;
    // Null outside the list.
    UI_MultiColumnTreeRowP GetChildRow(int64_t index) const;
    UI_MultiColumnTreeRowP GetParentRow() const { return parent_; }
    // In the order the tree displays them.
    const UI_MultiColumnTreeRowList& GetChildRows() const;
    // The tree the row is in, or null.
    UI_MultiColumnTree* GetTree() const { return tree_; }

    void SetBackgroundColor(const vellam::ColorRGBA& colour);
    std::optional<vellam::ColorRGBA> GetBackgroundColor() const;
    bool HasCustomChild() const;
    float GetCustomChildHeight() const;
    // The view shown below the row, made when first asked for; null for a row without a custom child.
    boost::intrusive_ptr<ui::UI_Node> GetCustomChild();

private:
    friend class UI_MultiColumnTree;
    friend class DisplayedRows;
    friend class RowExtras;

    enum Flags : uint8_t { kOpen = 1, kCanHaveChildren = 2, kSelected = 4, kHasExtras = 8 };
    static constexpr uint32_t kNotDisplayed = UINT32_MAX;

    bool Has(uint8_t flag) const { return refFlags_[0] & flag; }
    void Set(uint8_t flag, bool on)
    {
        refFlags_[0] = static_cast<uint8_t>(on ? refFlags_[0] | flag : refFlags_[0] & ~flag);
    }
    bool IsOpenFlag() const { return Has(kOpen); }
    UI_MultiColumnTreeRowList& Children();

    UI_MultiColumnTreeRow* parent_ = nullptr;
    UI_MultiColumnTree* tree_ = nullptr;
    std::unique_ptr<UI_MultiColumnTreeRowList> children_;
    // Where the tree last displayed the row, valid while the tree's displayed list holds the row there.
    uint32_t displayIndex_ = kNotDisplayed;
    uint32_t siblingIndex_ = 0;
};

}
