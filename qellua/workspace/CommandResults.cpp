// Reading command result tables.
#include "qellua/workspace/CommandResults.h"

#include "toolkit/qelcore/utility/Strings.h"

namespace qellua::workspace {

namespace {

// Turns the table a script function returned into an answer about a command. Both readers first
// require a table with a true "isHandled"; the other fields are read after that, so an unhandled
// command leaves the caller's values as they were.
bool FieldTruth(lua_State* L, int index, const char* field)
{
    lua_getfield(L, index, field);
    const bool truth = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return truth;
}

}

bool ReadHandledField(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TTABLE && FieldTruth(L, index, "isHandled");
}

bool ReadEnableResult(lua_State* L, int index, bool& enabled, bool& checked, std::u16string& displayText)
{
    // Pushing a field shifts what a relative index means, so it is made absolute first: with five
    // values on the stack, -1 becomes 5 + -1 + 1 = 5.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    if (!ReadHandledField(L, index))
        return false;
    enabled = FieldTruth(L, index, "isEnabled");
    checked = FieldTruth(L, index, "isChecked");
    lua_getfield(L, index, "newDisplayString");
    size_t length = 0;
    // A number converts in place, which is harmless on this copy of the field.
    if (const char* text = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER
                               ? lua_tolstring(L, -1, &length)
                               : nullptr)
        displayText = qelcore::utility::UTF8to16(std::string_view(text, length));
    lua_pop(L, 1);
    return true;
}

}
