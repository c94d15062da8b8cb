// Named integers: enumerations exchanged with scripts by name, through a lookup table cached per
// universe that maps every name to its value and every value to its name.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

#include <cstdint>

struct ZtNamedInteger {
    const char* name;  // null ends the list
    int32_t value;
};

// Static data of the caller; a null type name prints as "< unknown >".
struct ZtNamedIntegers {
    const char* typeName;
    const ZtNamedInteger* entries;
};

// False for a null descriptor or name, or no entry of exactly that name.
ZT_API int ZtNamedIntegers_getByName(const ZtNamedIntegers* descriptor, const char* name, int32_t* value);
ZT_API int ZtLua_pushCachedNamedIntegersTable(lua_State* state, const ZtNamedIntegers* descriptor);
ZT_API void ZtLua_pushNamedInteger(lua_State* state, int32_t value, const ZtNamedIntegers* descriptor);
// The value of the name at the index; the stack is left as it was.
ZT_API int32_t ZtLua_checkNamedInteger(lua_State* state, int index, const ZtNamedIntegers* descriptor);
ZT_API int32_t ZtLua_optNamedInteger(lua_State* state, int index, const ZtNamedIntegers* descriptor,
    int32_t defaultValue);
// Anything but a known name gives the default after one line on standard error.
ZT_API int32_t ZtLua_optNamedInteger_noThrow(lua_State* state, int index, const ZtNamedIntegers* descriptor,
    int32_t defaultValue);
