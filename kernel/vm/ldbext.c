/* The debug library's additions: disassemble, describefn, sethalt, clearhalt and gethalts. */
#define ldbext_c
#define LUA_CORE

#include <stdio.h>

#include "lua.h"

#include "lauxlib.h"
#include "ldbext.h"


/* an instruction word is a number from 0 to 2^32 - 1, fractions cut off */
int luai_dbdisassemble (lua_State *L) {
  lua_Number word = luaL_checknumber(L, 1);
  /* The cast cuts toward zero, so -0.5 passes as 0 and 4294967295.5 as 4294967295; NaN fails both
     comparisons. */
  luaL_argcheck(L, word > -1 && word < 4294967296.0, 1,
                "instruction word out of range");
  lua_disassemble(L, (unsigned int)word);
  return 1;
}


int luai_dbdescribefn (lua_State *L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  /* Drops extra arguments so that the function is on top; the return value of lua_describefunction
     serves as the result count. */
  lua_settop(L, 1);
  return lua_describefunction(L);
}


static void reporthalt (lua_State *L, lua_Debug *ar) {
  if (lua_getinfo(L, "Slc", ar))
    printf("halt hit: %s:%d (%d+%d)\n", ar->source, ar->currentline, ar->pcbase,
           ar->currentpc);
  else
    printf("halt hit (unknown)\n");
}


int luai_dbsethalt (lua_State *L) {
  int pc;
  luaL_checktype(L, 1, LUA_TFUNCTION);
  pc = lua_sethalt(L, luaL_checkint(L, 2), reporthalt);
  /* 0 counts as true in Lua, so a pc of 0 becomes nil and scripts can test the result directly. */
  if (pc == 0) lua_pushnil(L);
  else lua_pushinteger(L, pc);
  return 1;
}


int luai_dbclearhalt (lua_State *L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  /* A missing or non-numeric second argument raises an error before lua_clearhalt is called. */
  lua_pushboolean(L, lua_clearhalt(L, luaL_checkint(L, 2)));
  return 1;
}


int luai_dbgethalts (lua_State *L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_gethalts(L);
  return 1;
}
