// Reading fields of script tables and moving lists of strings between native code and scripts.
#pragma once

#include "kernel/Tessivar.h"

#include <memory>
#include <string>
#include <vector>

namespace qellua::utility {

// Each reads t[key] with metamethods and leaves the stack as it was; index may be relative.
// 0 when the field is no number.
int32_t GetIntegerField(lua_State* L, int index, const char* key);
// Numbers as text; "" for any other type.
std::string GetStringField(lua_State* L, int index, const char* key);
bool GetBoolField(lua_State* L, int index, const char* key);

// A new table of the strings at 1, 2, ...; returns 1.
int PushStringList(lua_State* L, const std::vector<std::string>& list);
// Entries 1, 2, ... of the table at index (counted from the top, such as -1) until the first nil, which is left on
// the stack; strings and numbers as text, "" for other types.
std::unique_ptr<std::vector<std::string>> GetStringList(lua_State* L, int index);

}
