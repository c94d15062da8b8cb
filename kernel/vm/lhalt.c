/* Halts: setting, clearing and listing them, and where an instruction lets one sit. */
#define lhalt_c
#define LUA_CORE

#include <string.h>

#include "lua.h"

#include "ldo.h"
#include "lhalt.h"
#include "lmem.h"
#include "lobject.h"
#include "lopcodes.h"
#include "lstate.h"


/* a HALT word names an entry that records this very place */
static int ishalt (const Proto *p, int pc) {
  Instruction i = p->code[pc];
  int entry = GETARG_Bx(i);
  return GET_OPCODE(i) == OP_HALT && entry < p->sizehalts &&
         p->halts[entry].pc == pc;
}


Instruction luai_savedinstruction (const Proto *p, int pc) {
  return ishalt(p, pc) ? p->halts[GETARG_Bx(p->code[pc])].instruction
                       : p->code[pc];
}


luai_HaltScope luai_beginhalt (lua_State *L, lua_Hook halthook) {
  luai_HaltScope scope;
  scope.L = L;
  scope.previous = L->hook;
  scope.halthook = halthook;
  L->hookmask |= LUA_MASKHALT;
  L->hook = halthook;
  return scope;
}


void luai_endhalt (luai_HaltScope *scope) {
  lua_State *L = scope->L;
  L->hookmask &= ~LUA_MASKHALT;
  if (L->hook == scope->halthook)
    L->hook = scope->previous;
}


static OpCode opat (const Proto *p, int pc) {
  return GET_OPCODE(luai_savedinstruction(p, pc));
}


/* whether the word at pc is the count of a SETLIST before it: words that look
** like a SETLIST with C 0 alternate with their counts after any other word */
static int iscount (const Proto *p, int pc) {
  int n = 0;
  while (pc - 1 - n >= 0) {
    Instruction i = luai_savedinstruction(p, pc - 1 - n);
    if (!(GET_OPCODE(i) == OP_SETLIST && GETARG_C(i) == 0)) break;
    n++;
  }
  return n & 1;
}


static int istest (OpCode op) {
  switch (op) {
    case OP_EQ: case OP_LT: case OP_LE:
    case OP_TEST: case OP_TESTSET: case OP_TFORLOOP: return 1;
    default: return 0;
  }
}


/* the place of the CLOSURE whose upvalue pseudo-instructions hold pc, or -1 */
static int closureof (const Proto *p, int pc) {
  int c = pc - 1;
  Instruction closure;
  while (c >= 0 && !iscount(p, c) &&
         (opat(p, c) == OP_MOVE || opat(p, c) == OP_GETUPVAL))
    c--;
  if (c < 0 || iscount(p, c) || opat(p, c) != OP_CLOSURE) return -1;
  closure = luai_savedinstruction(p, c);
  if (GETARG_Bx(closure) >= p->sizep) return -1;
  return (pc - c <= p->p[GETARG_Bx(closure)]->nups) ? c : -1;
}


/* the instruction that takes a halt asked for at pc: the jump of a test, the
** count of a SETLIST and the pseudo-instructions of a CLOSURE belong to the
** instruction before them */
static int haltplace (const Proto *p, int pc) {
  OpCode op;
  int closure;
  if (pc <= 0) return pc;
  if (iscount(p, pc)) return pc - 1;
  op = opat(p, pc);
  if (op == OP_JMP)
    return (istest(opat(p, pc - 1)) && !iscount(p, pc - 1)) ? pc - 1 : pc;
  if (op != OP_MOVE && op != OP_GETUPVAL) return pc;
  closure = closureof(p, pc);
  return closure >= 0 ? closure : pc;
}


static int sethalt (lua_State *L, Proto *p, int pc, lua_Hook hook) {
  Halt *h;
  pc = haltplace(p, pc);
  if (ishalt(p, pc)) {
    p->halts[GETARG_Bx(p->code[pc])].hook = hook;
    return pc;
  }
  if (p->sizehalts > MAXARG_Bx)
    luaD_throw(L, LUA_ERRMEM);
  luaM_reallocvector(L, p->halts, p->sizehalts, p->sizehalts + 1, Halt);
  h = &p->halts[p->sizehalts];
  h->instruction = p->code[pc];
  h->pc = pc;
  h->hook = hook;
  p->code[pc] = CREATE_ABx(OP_HALT, 0, p->sizehalts);
  p->sizehalts++;
  return pc;
}


/* the last entry moves into the freed slot */
static int clearhalt (lua_State *L, Proto *p, int pc) {
  int entry, last;
  if (!ishalt(p, pc)) return 0;
  entry = GETARG_Bx(p->code[pc]);
  last = p->sizehalts - 1;
  p->code[pc] = p->halts[entry].instruction;
  if (entry != last) {
    p->halts[entry] = p->halts[last];
    p->code[p->halts[entry].pc] = CREATE_ABx(OP_HALT, 0, entry);
  }
  luaM_reallocvector(L, p->halts, p->sizehalts, last, Halt);
  p->sizehalts = last;
  return 1;
}


/* the script function at stack index 1 */
static Proto *functionat1 (lua_State *L) {
  StkId o = L->base;
  if (o >= L->top || !ttisfunction(o) || clvalue(o)->c.isC) return NULL;
  return clvalue(o)->l.p;
}


/* the first instruction of a line of the source, or -1 */
static int firstofline (const Proto *p, const char *source, int line) {
  int pc;
  if (p->source == NULL || source == NULL) return -1;
  if (p->lastlinedefined != 0 &&
      (line < p->linedefined || line > p->lastlinedefined))
    return -1;
  if (strcmp(getstr(p->source), source) != 0) return -1;
  for (pc = 0; pc < p->sizelineinfo && p->lineinfo[pc] <= line; pc++)
    if (p->lineinfo[pc] == line) return pc;
  return -1;
}


LUA_API void lua_setprotohook (lua_State *L, lua_ProtoHook hook) {
  G(L)->protohook = hook;
}


LUA_API int lua_sethalt (lua_State *L, int pc, lua_Hook hook) {
  Proto *p = functionat1(L);
  if (p == NULL || pc < 1 || pc > p->sizecode) return 0;
  return sethalt(L, p, pc - 1, hook) + 1;
}


LUA_API int lua_clearhalt (lua_State *L, int pc) {
  Proto *p = functionat1(L);
  if (p == NULL || pc < 1 || pc > p->sizecode) return 0;
  return clearhalt(L, p, pc - 1);
}


LUA_API void lua_gethalts (lua_State *L) {
  Proto *p = functionat1(L);
  int i;
  if (p == NULL) {
    lua_pushnil(L);
    return;
  }
  lua_createtable(L, p->sizehalts, 0);
  for (i = 0; i < p->sizehalts; i++) {
    lua_pushinteger(L, p->halts[i].pc + 1);
    lua_rawseti(L, -2, i + 1);
  }
}


LUA_API int lua_setprotohalt (lua_State *L, void *proto, const char *source,
                              int line, lua_Hook hook) {
  Proto *p = (Proto *)proto;
  int pc = firstofline(p, source, line);
  return pc < 0 ? 0 : sethalt(L, p, pc, hook) + 1;
}


/* the halt set for a line sits where setting it placed it */
LUA_API int lua_clearprotohalt (lua_State *L, void *proto, const char *source,
                                int line) {
  Proto *p = (Proto *)proto;
  int pc = firstofline(p, source, line);
  return pc < 0 ? 0 : clearhalt(L, p, haltplace(p, pc));
}
