// Strict typed reads of stack slots: no conversion between numbers and strings; "check" forms raise
// the VM's argument error for the slot, "opt" forms give the default for none or nil.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

#include <cstdint>

// Negative indices made absolute; pseudo-indices and indices of 0 or more unchanged.
ZT_API int ZtLua_normalize(lua_State* state, int index);

ZT_API int ZtLua_isNumberNoConvert(lua_State* state, int index);
ZT_API lua_Number ZtLua_toNumberNoConvert(lua_State* state, int index);
ZT_API lua_Number ZtLua_checkNumber(lua_State* state, int index);
ZT_API lua_Number ZtLua_optNumber(lua_State* state, int index, lua_Number defaultValue);

// "to" forms truncate toward zero and give 0 for a number outside the type's range; "check" forms
// raise "expected integer, got %f" for a number that is not an integer of the type's range.
ZT_API int32_t ZtLua_toIntegerNoConvert(lua_State* state, int index);
ZT_API int32_t ZtLua_checkInteger(lua_State* state, int index);
ZT_API int32_t ZtLua_optInteger(lua_State* state, int index, int32_t defaultValue);
ZT_API int64_t ZtLua_toInteger64NoConvert(lua_State* state, int index);
ZT_API int64_t ZtLua_checkInteger64(lua_State* state, int index);
ZT_API int64_t ZtLua_optInteger64(lua_State* state, int index, int64_t defaultValue);

ZT_API int ZtLua_checkBoolean(lua_State* state, int index);
ZT_API int ZtLua_optBoolean(lua_State* state, int index, int defaultValue);

ZT_API int ZtLua_isStringNoConvert(lua_State* state, int index);
ZT_API const char* ZtLua_toStringNoConvert(lua_State* state, int index);
ZT_API const char* ZtLua_checkString(lua_State* state, int index);
ZT_API const char* ZtLua_optString(lua_State* state, int index, const char* defaultValue);

ZT_API void* ZtLua_toLightUserdata(lua_State* state, int index);
ZT_API void* ZtLua_checkLightUserdata(lua_State* state, int index);
ZT_API void* ZtLua_optLightUserdata(lua_State* state, int index, void* defaultValue);

ZT_API int ZtLua_isHeavyUserdata(lua_State* state, int index);
ZT_API void* ZtLua_toHeavyUserdata(lua_State* state, int index);
ZT_API void* ZtLua_checkHeavyUserdata(lua_State* state, int index);
ZT_API void* ZtLua_optHeavyUserdata(lua_State* state, int index, void* defaultValue);

// Light or full userdata.
ZT_API void* ZtLua_checkUserdata(lua_State* state, int index);
ZT_API void* ZtLua_optUserdata(lua_State* state, int index, void* defaultValue);
