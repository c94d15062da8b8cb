// The node tree function of a script driver table: a control's subtree printed one node a line.
#pragma once

#include "kernel/Tessivar.h"

#include "toolkit/qelui/ui/UI_Node.h"

#include <string>

namespace qellua::testing {

// One line per node of the subtree in tree order, "node DEPTH CLASS ID L T W H shown|hidden": the node's class
// without its namespace, its id ("-" when none) and its local rectangle with two decimals.
std::string DescribeTree(const qelui::ui::UI_Node& root);

// Adds to the table at index printTree(CONTROL), which writes DescribeTree of the control's node to standard output.
void AddTreePrinter(lua_State* L, int index);

}
