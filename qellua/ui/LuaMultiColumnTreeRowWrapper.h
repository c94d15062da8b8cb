// Row userdata: a full userdata whose memory is a wrapper holding one counted reference to a tree row.
#pragma once

#include "kernel/Tessivar.h"
#include "qellua/ui/LuaMultiColumnTreeRow.h"

namespace qellua::ui {

class LuaMultiColumnTreeRowWrapper {
public:
    explicit LuaMultiColumnTreeRowWrapper(const LuaMultiColumnTreeRowP& row) : row_(row) {}
    LuaMultiColumnTreeRowWrapper(const LuaMultiColumnTreeRowWrapper&) = default;
    // The new reference is taken before the old one is released, so self-assignment is safe.
    LuaMultiColumnTreeRowWrapper& operator=(const LuaMultiColumnTreeRowWrapper&) = default;
    virtual ~LuaMultiColumnTreeRowWrapper() = default;

    LuaMultiColumnTreeRowP GetRow() const { return row_; }
    void SetRow(const LuaMultiColumnTreeRowP& row) { row_ = row; }

    static const char* GetMetatableName() { return "Qel.UI_MultiColumnTreeRow"; }
    // Name and function pairs, ended by an empty entry.
    static const luaL_Reg* GetMethods();

private:
    LuaMultiColumnTreeRowP row_;
};

// Pushes the row metatable, creating it with its methods when this universe has none yet.
void EnsureRowMetatable(lua_State* L);

// Pushes a new row userdata; a row of another class gives a userdata holding no row.
void PushRow(lua_State* L, const qelui::controls::UI_MultiColumnTreeRowP& row);
// Pushes the row when it is one of ours and answers 1; else pushes nothing and answers 0.
int PushRowResult(lua_State* L, const qelui::controls::UI_MultiColumnTreeRowP& row);
// Pushes a table of row userdata in list order, from 1.
void PushRowList(lua_State* L, const qelui::controls::UI_MultiColumnTreeRowList& rows);

// The row of the row userdata at index (null when the userdata holds none); the standard argument error when the
// value is no row userdata.
LuaMultiColumnTreeRow* CheckRow(lua_State* L, int index);

}
