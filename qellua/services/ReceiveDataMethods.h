// The script methods of receive-data proxies: what an incoming package holds.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::datatransfer {

// Each answers nothing for a proxy whose data was cleared.
int DataAvailable(lua_State* L);
int GetAsString(lua_State* L);
int GetAsText(lua_State* L);
// The full paths of the files, then those of the folders, as two arrays.
int GetAsFiles(lua_State* L);

}
