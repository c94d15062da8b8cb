// The bindery's map of registry references.
#include "qellua/ui/LuaBindery.h"

#include "qellua/ui/ScriptFunctions.h"

namespace qellua::utility {

// Keeps script functions as registry references under operation names: BindOperation stores them,
// FindOperation pushes one on the main state, and the destructor releases them.
LuaBindery::LuaBindery(lua_State* L) : mainState_(lua_getmainstate(L)) {}

LuaBindery::~LuaBindery()
{
    for (const auto& [name, reference] : operations_)
        qellua::ui::ReleaseReference(mainState_, reference);
}

void LuaBindery::BindOperation(lua_State* L)
{
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    std::string key(name, length);
    // Taken only after both argument checks, which leave by a Lua error and would otherwise strand
    // the new reference.
    const int32_t reference = qellua::ui::ReferenceTop(L);
    auto [entry, added] = operations_.emplace(std::move(key), reference);
    // emplace leaves an existing entry untouched, so the old reference can still be read and
    // released before it is overwritten.
    if (!added) {
        qellua::ui::ReleaseReference(mainState_, entry->second);
        entry->second = reference;
    }
}

bool LuaBindery::FindOperation(const std::string& name) const
{
    const auto entry = operations_.find(name);
    if (entry == operations_.end())
        return false;
    lua_rawgeti(mainState_, LUA_REGISTRYINDEX, entry->second);
    return true;
}

}
