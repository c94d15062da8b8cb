// Field readers and string lists.
#include "qellua/FieldUtilities.h"

namespace qellua::utility {

namespace {

// Reads fields of script tables into native values and copies string lists in both directions. The
// field readers push a value, convert it and pop it again. The string and list readers share one
// conversion, which works on the pushed copy, so turning a number into text does not change the
// table's own entry.
std::string TextOf(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        return {};
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return {text, length};
}

}

int32_t GetIntegerField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    const auto value = static_cast<int32_t>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return value;
}

std::string GetStringField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    std::string value = TextOf(L, -1);
    lua_pop(L, 1);
    return value;
}

bool GetBoolField(lua_State* L, int index, const char* key)
{
    lua_getfield(L, index, key);
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

int PushStringList(lua_State* L, const std::vector<std::string>& list)
{
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        lua_pushlstring(L, list[i].data(), list[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

std::unique_ptr<std::vector<std::string>> GetStringList(lua_State* L, int index)
{
    auto list = std::make_unique<std::vector<std::string>>();
    // The key pushed in the loop shifts relative indices by one, so -1 has to become -2.
    // Pseudo-indices, from LUA_REGISTRYINDEX down, do not move and stay as they are.
    const int table = index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index;
    for (lua_Integer i = 1;; ++i) {
        lua_pushinteger(L, i);
        lua_gettable(L, table);
        if (lua_isnil(L, -1))
            break;
        list->push_back(TextOf(L, -1));
        lua_pop(L, 1);
    }
    return list;
}

}
