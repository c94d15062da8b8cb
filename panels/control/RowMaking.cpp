// Walking a tree's nodes into rows: small children left out unless asked for, value nodes never entered.
#include "panels/control/RowMaking.h"

#include "qellua/ui/LuaMultiColumnTree.h"
#include "qellua/ui/LuaMultiColumnTreeRow.h"
#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/queries/ListedChildren.h"

#include <vector>

namespace panels::control {

namespace {

using qellua::ui::LuaMultiColumnTreeRow;
using qellua::ui::LuaMultiColumnTreeRowP;
using telemetry::AggregateMetric;

// Walks a forest from its root with an explicit stack and appends a control row for each node that
// passes the filters. Each stack entry carries the row its node goes under, so a parent's row
// exists before its children are visited.
constexpr uint64_t smallItemTime = 500;

bool isShownChild(const AggregateMetric& child, const RowOptions& options)
{
    // Only span nodes are measured; other kinds are shown whatever their time.
    if (options.showSmallItems || !telemetry::isSpanKind(telemetry::kindOf(child)))
        return true;
    // A time of exactly 500 is kept, 499 is left out.
    return (options.filterByTotal ? child.cumulativeTime : child.ownTime) >= smallItemTime;
}

// In a tree regrouped by name a top-level group that holds nothing of its own is a caller only.
bool isHiddenGroup(const telemetry::AggregateMetricForest& forest, const AggregateMetric& node, bool topLevel)
{
    return forest.invertedObjects && topLevel && node.ownTime == 0 && node.ownAllocations == 0;
}

}

bool appendNodeRows(qellua::ui::LuaMultiColumnTree& control, const telemetry::AggregateMetricForest& forest,
                    const RowOptions& options)
{
    struct Pending {
        uint32_t node;
        LuaMultiColumnTreeRowP parent;
    };
    const uint32_t root = forest.getTopLevelNode(0);
    // Node 0 stands for no node, so there is nothing to walk.
    if (root == 0)
        return false;
    bool made = false;
    // One layout and redraw for all the rows.
    const qelui::controls::UI_MultiColumnTree::ScDeferLayoutForOpenAndCloseRow deferred(&control);
    std::vector<Pending> pending{{root, nullptr}};
    std::vector<uint32_t> children;
    while (!pending.empty()) {
        Pending visit = std::move(pending.back());
        pending.pop_back();
        const AggregateMetric& node = forest.node(visit.node);
        LuaMultiColumnTreeRowP parent = visit.parent;
        if (visit.node != root || options.showRootNode) {
            // Skipping here also drops the group's whole subtree, because its children are never
            // queued. A node counts as top level when it has no parent row.
            if (isHiddenGroup(forest, node, !visit.parent))
                continue;
            parent.reset(new LuaMultiColumnTreeRow(visit.node, options.openAll || visit.node == root));
            control.AppendRow(parent, visit.parent, true);
            made = true;
        }
        children.clear();
        telemetry::forEachListedChild(forest, visit.node, [&](uint32_t child) {
            if (isShownChild(forest.node(child), options))
                children.push_back(child);
        });
        // Pushed in reverse because the stack pops the last first: children 1, 2, 3 go on as 3, 2,
        // 1 and come off in order. When the root has no row, parent is null and they become
        // top-level rows.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back({*child, parent});
    }
    return made;
}

}
