/* Bridge between the virtual machine and the kernel that hosts it. */
#ifndef lkernel_h
#define lkernel_h

#include "lua.h"

#ifdef __cplusplus
extern "C" {
#endif

struct Proto;

/* the word in front of every state: its universe, or NULL */
#define luai_extraword(L)	((void **)((char *)(L) - LUAI_EXTRASPACE))

/* errors travel as native exceptions: the kernel raises them (never returning)
** and runs every protected body, returning its status with the message on top */
LUAI_FUNC void luai_kernelthrow (lua_State *L, int errcode);
LUAI_FUNC int luai_kernelprotect (lua_State *L, void (*f) (lua_State *, void *),
                                  void *ud, void **record);

/* the kernel's record of the protected call that will catch an error of L */
LUAI_FUNC void *luai_catchingrecord (lua_State *L);

/* pushes an error message without the interface's checks (may raise a memory error) */
LUAI_FUNC void luai_pusherrortext (lua_State *L, const char *text);

/* how many calls deep the thread runs: 0 outside every function */
LUAI_FUNC int luai_calldepth (lua_State *L);

/* lets a thread whose unprotected error was handled be used again */
LUAI_FUNC void luai_clearstatus (lua_State *L);

/* whether a coroutine yield is allowed at this point */
LUAI_FUNC int luai_canyield (lua_State *L);

/* pushes the source of the script function a hook was called for; 0 (nothing pushed) for others */
LUAI_FUNC int luai_pushhooksource (lua_State *L, const lua_Debug *ar);

/* numbers the instructions of a chunk in one sequence; returns the next number */
LUAI_FUNC int luai_numberinstructions (struct Proto *p, int start);

#ifdef __cplusplus
}
#endif

#endif
