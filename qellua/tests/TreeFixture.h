// Tests of the scriptable tree: a 300 x 180 tree in the global "tree", the value modules loaded, and script helpers
// that fill the tree from a nested list and name rows by their ids.
#pragma once

#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/LuaMultiColumnTree.h"
#include "qellua/ui/LuaMultiColumnTreeRowWrapper.h"

#include <string>

namespace qellua_tests {

class TreeTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        Run("require 'vellam.PointF32' require 'vellam.RectF32' require 'vellam.ColorRGBA'");
        Run("tree = qc.NewMultiColumnTree() tree:UI_SetLocalRectF(qellua_CreateNewRectF32(0, 0, 300, 180))");
        // fill{'a', {'b', 'b1', {'b2', 'b21'}}}: a list of ids, a table for a row with children; rows are open.
        Run("function fill(items, parent) "
            "  for _, item in ipairs(items) do "
            "    if type(item) == 'table' then "
            "      fill({select(2, unpack(item))}, tree:CreateAndAppendRow(parent, false, item[1])) "
            "    else tree:CreateAndAppendRow(parent, false, item) end "
            "  end "
            "end "
            "function ids(rows) "
            "  local names = {} "
            "  for i, row in ipairs(rows) do names[i] = row:GetID() or '?' end "
            "  return table.concat(names, ' ') "
            "end");
        tree = ControlOf<qellua::ui::LuaMultiColumnTree>("tree");
        ASSERT_NE(tree, nullptr);
    }

    void SetGlobal(const char* name, const qelui::controls::UI_MultiColumnTreeRowP& row)
    {
        qellua::ui::PushRow(L, row);
        lua_setglobal(L, name);
    }

    void Collect() { lua_gc(L, LUA_GCCOLLECT, 0); }

    // How many results the call gives.
    std::string Results(const std::string& call) { return Eval("select('#', " + call + ")"); }

    qellua::ui::LuaMultiColumnTree* tree = nullptr;
};

}
