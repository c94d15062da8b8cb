// Table access for native modules: reads that treat a nil table or key as nil, raw reads, and typed
// fields by string key or by integer index, read through metamethods and written with lua_settable.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

#include <cstdint>

// Replaces the key on top by table[key].
ZT_API void ZtLua_getTable(lua_State* state, int tableIndex);
// Pushes the raw value under a light-userdata key.
ZT_API void ZtLua_rawGetUD(lua_State* state, int tableIndex, const void* key);
// Replace the table and key on top by table[key]: with metamethods, raw; or the table on top by
// its raw element n.
ZT_API void ZtLua_deref(lua_State* state);
ZT_API void ZtLua_rawDeref(lua_State* state);
ZT_API void ZtLua_rawDerefIndexed(lua_State* state, int n);

// "to" gives 0.0, null or false for a field of another type (the boolean form the truth of any
// field); "check" raises the VM's type error for stack index -1; "opt" gives the default for nil;
// "has" writes the value (when the out pointer is not null) only when the field has the type.
// A string read from a table stays valid while the table keeps it.
ZT_API lua_Number ZtLuaTable_toNumber(lua_State* state, int table, const char* key);
ZT_API lua_Number ZtLuaTable_checkNumber(lua_State* state, int table, const char* key);
ZT_API int ZtLuaTable_isNumber(lua_State* state, int table, const char* key);
ZT_API lua_Number ZtLuaTable_optNumber(lua_State* state, int table, const char* key, lua_Number defaultValue);
ZT_API int ZtLuaTable_hasNumber(lua_State* state, int table, const char* key, lua_Number* value);
ZT_API void ZtLuaTable_setNumber(lua_State* state, int table, const char* key, lua_Number value);

ZT_API const char* ZtLuaTable_toString(lua_State* state, int table, const char* key);
ZT_API const char* ZtLuaTable_checkString(lua_State* state, int table, const char* key);
ZT_API int ZtLuaTable_isString(lua_State* state, int table, const char* key);
ZT_API const char* ZtLuaTable_optString(lua_State* state, int table, const char* key, const char* defaultValue);
ZT_API int ZtLuaTable_hasString(lua_State* state, int table, const char* key, const char** value);
ZT_API void ZtLuaTable_setString(lua_State* state, int table, const char* key, const char* value);

ZT_API int ZtLuaTable_toBoolean(lua_State* state, int table, const char* key);
ZT_API int ZtLuaTable_checkBoolean(lua_State* state, int table, const char* key);
ZT_API int ZtLuaTable_isBoolean(lua_State* state, int table, const char* key);
ZT_API int ZtLuaTable_optBoolean(lua_State* state, int table, const char* key, int defaultValue);
ZT_API int ZtLuaTable_hasBoolean(lua_State* state, int table, const char* key, int* value);
ZT_API void ZtLuaTable_setBoolean(lua_State* state, int table, const char* key, int value);

ZT_API lua_Number ZtLuaTable_toNumberAtIndex(lua_State* state, int table, int32_t index);
ZT_API lua_Number ZtLuaTable_checkNumberAtIndex(lua_State* state, int table, int32_t index);
ZT_API int ZtLuaTable_isNumberAtIndex(lua_State* state, int table, int32_t index);
ZT_API lua_Number ZtLuaTable_optNumberAtIndex(lua_State* state, int table, int32_t index, lua_Number defaultValue);
ZT_API int ZtLuaTable_hasNumberAtIndex(lua_State* state, int table, int32_t index, lua_Number* value);
ZT_API void ZtLuaTable_setNumberAtIndex(lua_State* state, int table, int32_t index, lua_Number value);

ZT_API const char* ZtLuaTable_toStringAtIndex(lua_State* state, int table, int32_t index);
ZT_API const char* ZtLuaTable_checkStringAtIndex(lua_State* state, int table, int32_t index);
ZT_API int ZtLuaTable_isStringAtIndex(lua_State* state, int table, int32_t index);
ZT_API const char* ZtLuaTable_optStringAtIndex(lua_State* state, int table, int32_t index, const char* defaultValue);
ZT_API int ZtLuaTable_hasStringAtIndex(lua_State* state, int table, int32_t index, const char** value);
ZT_API void ZtLuaTable_setStringAtIndex(lua_State* state, int table, int32_t index, const char* value);

// The field is not nil.
ZT_API int ZtLuaTable_hasKey(lua_State* state, int table, const char* name);
// table[name] = the value at the index.
ZT_API void ZtLuaTable_setFrom(lua_State* state, int table, const char* name, int valueIndex);
// luaL_ref and luaL_unref (nothing for LUA_NOREF).
ZT_API int ZtLuaTable_ref(lua_State* state, int table);
ZT_API void ZtLuaTable_unref(lua_State* state, int table, int reference);
