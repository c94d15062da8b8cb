/* A failed check of the C interface raises the checked condition as a script error. */
#define lapicheck_c
#define LUA_CORE

#include "lua.h"

#include "ldebug.h"
#include "lkernel.h"


void luai_apicheckfailed (lua_State *L, const char *condition) {
  luai_pusherrortext(L, condition);
  luaG_errormsg(L);
}
