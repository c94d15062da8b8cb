// Text crossing between scripts (UTF-8) and controls (UTF-16).
#pragma once

#include "kernel/Tessivar.h"

#include "toolkit/qelcore/utility/Strings.h"

#include <string>
#include <string_view>

namespace qellua::ui {

// The string argument at the index as UTF-16; a non-string raises the standard argument error.
inline std::u16string CheckText(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return qelcore::utility::UTF8to16(std::string_view(text, length));
}

// The string argument at the index as the bytes it holds.
inline std::string CheckBytes(lua_State* L, int index)
{
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, index, &length);
    return std::string(bytes, length);
}

inline void PushText(lua_State* L, const std::u16string& text)
{
    const std::string bytes = qelcore::utility::UTF16to8(text);
    lua_pushlstring(L, bytes.data(), bytes.size());
}

}
