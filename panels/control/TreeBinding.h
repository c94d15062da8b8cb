// A tree object's hold on the multi-column tree it fills: the control, the sort methods of its columns, the sort
// keys its comparisons read, and the rows the last find found.
#pragma once

#include "panels/VirtualizedTree.h"
#include "panels/control/RowMaking.h"
#include "telemetry/queries/TreeSortKeys.h"

#include "qellua/ui/LuaMultiColumnTree.h"
#include "qellua/ui/LuaMultiColumnTreeRow.h"

#include <cstdint>
#include <vector>

namespace telemetry {
class AggregateMetricForest;
}

namespace panels::control {

// Made on a tree object's first control call and freed with it, which lets the control go. The control is
// held counted while bound, so that the functions this installed on it never outlive this.
class TreeBinding final : public TreeAttachment {
public:
    TreeBinding(telemetry::AggregateMetricForest& forest, uint32_t run) : forest_(forest), run_(run) {}
    ~TreeBinding() override;
    TreeBinding(const TreeBinding&) = delete;
    TreeBinding& operator=(const TreeBinding&) = delete;

    // Binds the control, first letting go of another one, and appends the rows; with installSort the
    // control sorts and moves columns through this. True when a row was made.
    bool bind(qellua::ui::LuaMultiColumnTree& control, const RowOptions& options, bool installSort);
    // Removes the rows, restores harmless ordering functions when this installed its own, and forgets the control.
    void unbind();
    qellua::ui::LuaMultiColumnTree* control() const { return control_.get(); }
    // Moves whenever a control is bound or let go.
    uint32_t generation() const { return generation_; }

    void setSortMethods(std::vector<int32_t> methods) { sortMethods_ = std::move(methods); }
    // The order of two node ids under the bound control's sort column and direction: 1 when a goes first.
    // Never raises: sort keys that cannot be made (the run closed) leave names and categories alike.
    int32_t compare(uint32_t a, uint32_t b);
    // The node id of a row of the control, 0 for a row that names no node.
    uint32_t nodeOf(const qelui::controls::UI_MultiColumnTreeRow* row) const;
    void columnMoved(int32_t from, int32_t to);

    telemetry::AggregateMetricForest& forest() const { return forest_; }
    uint32_t run() const { return run_; }
    std::vector<qellua::ui::LuaMultiColumnTreeRowP>& findResults() { return findResults_; }

private:
    void installOrdering();
    void removeOrdering();
    // Makes the sort keys on first need under one hold of the run, and once more when they were made before
    // friendly names could be had and now can; keeps what it has while the run cannot be held.
    void refreshKeys();

    telemetry::AggregateMetricForest& forest_;
    const uint32_t run_;
    boost::intrusive_ptr<qellua::ui::LuaMultiColumnTree> control_;
    std::vector<int32_t> sortMethods_;
    std::vector<qellua::ui::LuaMultiColumnTreeRowP> findResults_;
    telemetry::TreeSortKeys keys_;
    bool keysFinal_ = false;
    bool sortInstalled_ = false;
    uint32_t generation_ = 0;
};

}
