// The frame of the tree's script methods: self cast to the scriptable tree, rows and columns as scripts give them.
#pragma once

#include "qellua/ui/LuaMultiColumnTree.h"
#include "qellua/ui/LuaMultiColumnTreeRowWrapper.h"
#include "qellua/ui/MethodFrame.h"

#include <cstdint>
#include <utility>

namespace qellua::ui {

template <typename Body>
int TreeMethod(lua_State* L, Body&& body)
{
    return ControlMethod<LuaMultiColumnTree>(L, std::forward<Body>(body));
}

// The row of the row userdata at index, empty when it holds none; the standard argument error for another value.
inline qelui::controls::UI_MultiColumnTreeRowP RowArgument(lua_State* L, int index)
{
    return qelui::controls::UI_MultiColumnTreeRowP(CheckRow(L, index));
}

// The optional row at index: empty for none or nil.
inline qelui::controls::UI_MultiColumnTreeRowP OptRowArgument(lua_State* L, int index)
{
    return lua_isnoneornil(L, index) ? nullptr : RowArgument(L, index);
}

// The toolkit's column for the script's 1-based column at index; false for a column below 1 (or beyond any).
inline bool ColumnArgument(lua_State* L, int index, int32_t& column)
{
    const int64_t given = CheckInteger<int64_t>(L, index);
    if (given < 1 || given > INT32_MAX)
        return false;
    column = static_cast<int32_t>(given - 1);
    return true;
}

inline bool BooleanArgument(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// A method handing the flag argument to the tree.
template <void (qelui::controls::UI_MultiColumnTree::*Set)(bool)>
int TreeFlagMethod(lua_State* L)
{
    return TreeMethod(L, [L](LuaMultiColumnTree& tree) {
        (tree.*Set)(BooleanArgument(L, 2));
        return 0;
    });
}

}
