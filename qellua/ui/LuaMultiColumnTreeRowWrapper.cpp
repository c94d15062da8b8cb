// Row userdata: pushing rows and row lists, the row metatable and its collection.
#include "qellua/ui/LuaMultiColumnTreeRowWrapper.h"

#include <new>

namespace qellua::ui {

namespace {

using qelui::controls::UI_MultiColumnTreeRowP;

// Hands tree rows to scripts as userdata whose block is a C++ wrapper built in place. The
// metatable is created on the first push in a universe and found by name afterwards; it supplies
// the methods and the collector. CheckRow goes the other way, using that metatable to recognise a
// row.
int CollectRow(lua_State* L)
{
    auto* wrapper = static_cast<LuaMultiColumnTreeRowWrapper*>(
        luaL_checkudata(L, 1, LuaMultiColumnTreeRowWrapper::GetMetatableName()));
    // Lua frees the block as raw memory, so the destructor must be run by hand to give up the row
    // reference.
    wrapper->~LuaMultiColumnTreeRowWrapper();
    // A script may call "__gc" itself: the block stays a wrapper, holding no row.
    new (wrapper) LuaMultiColumnTreeRowWrapper(nullptr);
    return 0;
}

}

void EnsureRowMetatable(lua_State* L)
{
    const char* name = LuaMultiColumnTreeRowWrapper::GetMetatableName();
    luaL_checkstack(L, 2, "Cannot grow stack for object metatable");
    luaL_getmetatable(L, name);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    luaL_newmetatable(L, name);
    // The metatable is its own "__index", so methods registered in it are found on the userdata.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, CollectRow);
    lua_setfield(L, -2, "__gc");
    luaL_register(L, nullptr, LuaMultiColumnTreeRowWrapper::GetMethods());
}

void PushRow(lua_State* L, const UI_MultiColumnTreeRowP& row)
{
    EnsureRowMetatable(L);
    void* block = lua_newuserdata(L, sizeof(LuaMultiColumnTreeRowWrapper));
    // The wrapper is built before the metatable is attached, so the collector can never meet an
    // unconstructed block.
    new (block) LuaMultiColumnTreeRowWrapper(LuaMultiColumnTreeRowP(dynamic_cast<LuaMultiColumnTreeRow*>(row.get())));
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_remove(L, -2);
}

int PushRowResult(lua_State* L, const UI_MultiColumnTreeRowP& row)
{
    if (!dynamic_cast<LuaMultiColumnTreeRow*>(row.get()))
        return 0;
    PushRow(L, row);
    return 1;
}

void PushRowList(lua_State* L, const qelui::controls::UI_MultiColumnTreeRowList& rows)
{
    luaL_checkstack(L, 4, "Cannot grow stack for row list");
    lua_createtable(L, static_cast<int>(rows.size()), 0);
    int counter = 1;
    for (const UI_MultiColumnTreeRowP& row : rows) {
        PushRow(L, row);
        // Storing pops the userdata, which leaves the table on top for the next row.
        lua_rawseti(L, -2, counter++);
    }
}

LuaMultiColumnTreeRow* CheckRow(lua_State* L, int index)
{
    auto* wrapper = static_cast<LuaMultiColumnTreeRowWrapper*>(
        luaL_checkudata(L, index, LuaMultiColumnTreeRowWrapper::GetMetatableName()));
    // The plain pointer is borrowed: it relies on the userdata still holding its reference.
    return wrapper->GetRow().get();
}

}
