// The bindings library's entry points: what the program calls at start-up and the openers that require reaches.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua {

// Creates (or reuses) the global tables "qellua", with the field "numeric", and "qelString"; leaves both on the
// stack, for the caller to restore its height.
void InitLua(lua_State* L);

// Appends the embedded-code loader to package.loaders (after the standard searchers); needs the library's folder
// on package.cpath. A failure is written to the console log and leaves the loader out.
void InitEmbeddedCodeLoader(lua_State* L);

}

extern "C" {
int luaopen_qellua(lua_State* L);
int luaopen_qellua_EmbeddedCodeLoader(lua_State* L);
int luaopen_qellua_qelcore_qelTypes(lua_State* L);
int luaopen_qellua_qelString(lua_State* L);
int luaopen_qellua_proplist(lua_State* L);
int luaopen_qellua_qelTheme(lua_State* L);
int luaopen_qellua_qelLogging(lua_State* L);
int luaopen_qellua_debugSupport(lua_State* L);
}
