/* The debug library's additions: instructions, function descriptions and halts. */
#ifndef ldbext_h
#define ldbext_h

#include "lua.h"

LUAI_FUNC int luai_dbdisassemble (lua_State *L);
LUAI_FUNC int luai_dbdescribefn (lua_State *L);
LUAI_FUNC int luai_dbsethalt (lua_State *L);
LUAI_FUNC int luai_dbclearhalt (lua_State *L);
LUAI_FUNC int luai_dbgethalts (lua_State *L);

#endif
