// The rows of a bound control: one per node of the tree worth showing, appended parent before children.
#pragma once

namespace qellua::ui {
class LuaMultiColumnTree;
}
namespace telemetry {
class AggregateMetricForest;
}

namespace panels::control {

struct RowOptions {
    bool showSmallItems;
    bool filterByTotal;  // small children are measured by their total time, else by their own time
    bool openAll;
    bool showRootNode;
};

// Appends the rows of the forest's nodes depth first; true when it made at least one.
bool appendNodeRows(qellua::ui::LuaMultiColumnTree& control, const telemetry::AggregateMetricForest& forest,
                    const RowOptions& options);

}
