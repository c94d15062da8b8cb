// The controls module "qellua.qelcontrols": the metatables of every wrapper class, the interactive change
// message table and the table "qelcontrols" of control constructors and constants.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::ui {

// Leaves the table "qelcontrols" on the stack; a later opening in the same universe leaves the same table and
// registers nothing.
int OpenControlsModule(lua_State* L);

// Pushes the registry table "interactiveChangeMessage" (beginChange 0, continueChange 1, finishChange 2,
// cancelChange 3), made on first use.
void PushInteractiveChangeMessageTable(lua_State* L);

// The functions of the table "qelcontrols", closed by an empty entry.
extern const luaL_Reg controlsModuleFunctions[];

}

extern "C" int luaopen_qellua_qelcontrols(lua_State* L);
