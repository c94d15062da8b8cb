// Control userdata: the identity check, the push of a new wrapper and the metatables of the wrapper classes.
#include "qellua/ui/ControlUserData.h"

#include <memory>
#include <utility>

namespace qellua::ui {

namespace {

const char* const identifierField = "ControlWrapperIdentifier";

using WrapperCreator = LuaControlWrapperBase* (*)(const qelui::ui::UI_NodeP& node, lua_State* L);

template <WrapperClass Id>
LuaControlWrapperBase* CreateWrapper(const qelui::ui::UI_NodeP& node, lua_State* L)
{
    return new LuaWrapper<Id>(node, L);
}

template <size_t... Index>
constexpr std::array<WrapperCreator, sizeof...(Index)> MakeCreators(std::index_sequence<Index...>)
{
    return {&CreateWrapper<static_cast<WrapperClass>(Index)>...};
}

constexpr std::array<WrapperCreator, kWrapperClassCount> creators =
    MakeCreators(std::make_index_sequence<kWrapperClassCount>());

// Whether the value is a userdata whose metatable holds a function under the identifier field.
bool HasWrapperIdentifier(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return false;
    lua_getfield(L, -1, identifierField);
    const bool marked = lua_isfunction(L, -1);
    lua_pop(L, 2);
    return marked;
}

// Pushes a new metatable of the name with "__index" set to itself.
void NewSelfIndexedMetatable(lua_State* L, const char* name)
{
    luaL_checkstack(L, 2, "Cannot grow stack for controls metatables");
    luaL_newmetatable(L, name);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
}

}

bool IsControlUserData(lua_State* L, int index)
{
    if (HasWrapperIdentifier(L, index))
        return true;
    // Without the position luaL_error would add.
    lua_pushliteral(L, "Bad user data");
    lua_error(L);
    return false;
}

LuaControlWrapperBase* GetControlUserData(lua_State* L, int index)
{
    IsControlUserData(L, index);
    return *static_cast<LuaControlWrapperBase**>(lua_touserdata(L, index));
}

LuaControlWrapperBase* FindControlUserData(lua_State* L, int index)
{
    return HasWrapperIdentifier(L, index) ? *static_cast<LuaControlWrapperBase**>(lua_touserdata(L, index)) : nullptr;
}

void EnsureWrapperMetatable(lua_State* L, WrapperClass id)
{
    const char* name = RowOf(id).metatable;
    luaL_getmetatable(L, name);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    NewSelfIndexedMetatable(L, name);
    RegisterMethods(L, id);
}

LuaControlWrapperBase* PushWrapper(lua_State* L, WrapperClass id, const qelui::ui::UI_NodeP& node)
{
    luaL_checkstack(L, 3, "Cannot grow stack for controls metatables");
    void* block = lua_newuserdata(L, sizeof(LuaControlWrapperBase*));
    *static_cast<LuaControlWrapperBase**>(block) = nullptr;
    EnsureWrapperMetatable(L, id);
    lua_setmetatable(L, -2);
    // The metatable's "__gc" owns the wrapper from here on.
    LuaControlWrapperBase* wrapper = creators[static_cast<size_t>(id)](node, L);
    *static_cast<LuaControlWrapperBase**>(block) = wrapper;
    return wrapper;
}

}
