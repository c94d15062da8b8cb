/* Tables describing an instruction word and a function prototype. */
#define ldescribe_c
#define LUA_CORE

#include "lua.h"

#include "lauxlib.h"
#include "lobject.h"
#include "lopcodes.h"
#include "lstate.h"


/* Turns an instruction word, or a script function's prototype with those nested in it, into plain
   Lua tables. describe leaves one new table per prototype on top of the stack, and describecode,
   describeconstants and describenames add their fields to it there; describeconstants calls
   describe again for each nested function. Every value pushed is popped by the store at index -2,
   so the table being filled is back on top after each field. */
static void setnumber (lua_State *L, const char *key, lua_Number n) {
  lua_pushnumber(L, n);
  lua_setfield(L, -2, key);
}


LUA_API void lua_disassemble (lua_State *L, unsigned int instruction) {
  Instruction i = (Instruction)instruction;
  OpCode op = GET_OPCODE(i);
  int usesb;
  /* The opcode field can hold numbers past the last opcode, so this comes before op indexes the
     name and mode tables; lua_error does not return. */
  if (op >= NUM_OPCODES) {
    lua_pushliteral(L, "invalid opcode");
    lua_error(L);
  }
  /* The B mode also covers Bx and sBx, which lie where B and C would be. An operand the opcode
     does not use gets no key. */
  usesb = getBMode(op) != OpArgN;
  lua_createtable(L, 0, 5);
  lua_pushstring(L, luaP_opnames[op]);
  lua_setfield(L, -2, "opcode");
  lua_pushboolean(L, testTMode(op) != 0);
  lua_setfield(L, -2, "test");
  setnumber(L, "A", GETARG_A(i));
  switch (getOpMode(op)) {
    case iABC:
      if (usesb) setnumber(L, "B", GETARG_B(i));
      if (getCMode(op) != OpArgN) setnumber(L, "C", GETARG_C(i));
      break;
    case iABx:
      if (usesb) setnumber(L, "Bx", GETARG_Bx(i));
      break;
    case iAsBx:
      if (usesb) setnumber(L, "sBx", GETARG_sBx(i));
      break;
  }
}


static void pushconstant (lua_State *L, const TValue *o) {
  switch (ttype(o)) {
    case LUA_TBOOLEAN: lua_pushboolean(L, bvalue(o)); break;
    case LUA_TNUMBER: lua_pushnumber(L, nvalue(o)); break;
    case LUA_TSTRING: lua_pushlstring(L, svalue(o), tsvalue(o)->len); break;
    /* A nil constant leaves a hole in the scalars table. */
    default: lua_pushnil(L); break;
  }
}


static void describe (lua_State *L, const Proto *p, int ismain);


static void describecode (lua_State *L, const Proto *p) {
  int i;
  lua_createtable(L, p->sizecode, 0);
  for (i = 0; i < p->sizecode; i++) {
    /* Read raw: where a halt sits this is the HALT word, and the instruction it replaced is listed
       under "halts". */
    lua_pushnumber(L, (lua_Number)p->code[i]);
    lua_rawseti(L, -2, i + 1);
  }
  lua_setfield(L, -2, "code");
  lua_createtable(L, p->sizelineinfo, 0);
  for (i = 0; i < p->sizelineinfo; i++) {
    lua_pushinteger(L, p->lineinfo[i]);
    lua_rawseti(L, -2, i + 1);
  }
  lua_setfield(L, -2, "lines");
  /* A count without its array leaves the key out; a count of 0 gives an empty table. */
  if (p->halts == NULL && p->sizehalts > 0) return;
  lua_createtable(L, p->sizehalts, 0);
  for (i = 0; i < p->sizehalts; i++) {
    lua_createtable(L, 0, 2);
    setnumber(L, "instruction", (lua_Number)p->halts[i].instruction);
    /* pc counts from 0 and the "code" table from 1, so a halt at pc 0 gets index 1. */
    setnumber(L, "index", p->halts[i].pc + 1);
    lua_rawseti(L, -2, i + 1);
  }
  lua_setfield(L, -2, "halts");
}


static void describeconstants (lua_State *L, const Proto *p) {
  int i;
  lua_createtable(L, 0, 2);
  lua_createtable(L, p->sizep, 0);
  for (i = 0; i < p->sizep; i++) {
    describe(L, p->p[i], 0);
    lua_rawseti(L, -2, i + 1);
  }
  lua_setfield(L, -2, "functions");
  lua_createtable(L, p->sizek, 0);
  for (i = 0; i < p->sizek; i++) {
    pushconstant(L, &p->k[i]);
    lua_rawseti(L, -2, i + 1);
  }
  lua_setfield(L, -2, "scalars");
  lua_setfield(L, -2, "constants");
}


static void describenames (lua_State *L, const Proto *p) {
  int i;
  if (!(p->upvalues == NULL && p->nups > 0)) {
    lua_createtable(L, p->sizeupvalues, 0);
    for (i = 0; i < p->sizeupvalues; i++) {
      /* A missing name becomes an empty string, since nil would leave a hole. */
      lua_pushstring(L, p->upvalues[i] ? getstr(p->upvalues[i]) : "");
      lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "upvalues");
    setnumber(L, "nups", p->nups);
  }
  if (p->locvars == NULL && p->sizelocvars > 0) return;
  lua_createtable(L, p->sizelocvars, 0);
  for (i = 0; i < p->sizelocvars; i++) {
    const LocVar *v = &p->locvars[i];
    lua_createtable(L, 0, 3);
    /* Both pcs are passed on counting from 0, unlike a halt's index. */
    setnumber(L, "startpc", v->startpc);
    setnumber(L, "endpc", v->endpc);
    lua_pushstring(L, v->varname ? getstr(v->varname) : "");
    lua_setfield(L, -2, "varname");
    lua_rawseti(L, -2, i + 1);
  }
  lua_setfield(L, -2, "locals");
}


/* nested functions leave the source empty */
static void describe (lua_State *L, const Proto *p, int ismain) {
  /* The deepest use is four slots: the description, its halts table, one halt and a number. A
     nested describe reserves its own. */
  luaL_checkstack(L, 4, "describing a function");
  lua_createtable(L, 0, 14);
  setnumber(L, "is_vararg", p->is_vararg);
  setnumber(L, "lineDefined", p->linedefined);
  setnumber(L, "lastlineDefined", p->lastlinedefined);
  setnumber(L, "pcbase", p->pcbase);
  setnumber(L, "maxstacksize", p->maxstacksize);
  setnumber(L, "numParams", p->numparams);
  lua_pushstring(L, ismain && p->source ? getstr(p->source) : "");
  lua_setfield(L, -2, "source");
  describecode(L, p);
  describeconstants(L, p);
  describenames(L, p);
}


LUA_API int lua_describefunction (lua_State *L) {
  StkId o = L->base;
  /* Without an argument, or for a non-function or a C function, there is no prototype to describe
     and no value is returned. */
  if (o >= L->top || !ttisfunction(o) || clvalue(o)->c.isC) return 0;
  describe(L, clvalue(o)->l.p, 1);
  return 1;
}
