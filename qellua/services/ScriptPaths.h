// Paths crossing between scripts and the system: UTF-8 bytes handed on unchanged.
#pragma once

#include "kernel/Tessivar.h"

#include <cstring>
#include <filesystem>
#include <optional>

namespace qellua::services {

// The string argument at the index as a path; nothing when it holds a zero byte, since such a path names no file.
// A non-string raises the standard argument error.
inline std::optional<std::filesystem::path> CheckPath(lua_State* L, int index)
{
    size_t length = 0;
    const char* bytes = luaL_checklstring(L, index, &length);
    if (std::memchr(bytes, 0, length))
        return std::nullopt;
    return std::filesystem::path(std::string(bytes, length));
}

// The path read from the top of the stack, so that a function may be called with one argument or as a method.
inline std::optional<std::filesystem::path> CheckLastPath(lua_State* L)
{
    return CheckPath(L, lua_gettop(L) > 0 ? lua_gettop(L) : 1);
}

inline void PushPath(lua_State* L, const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    lua_pushlstring(L, bytes.data(), bytes.size());
}

}
