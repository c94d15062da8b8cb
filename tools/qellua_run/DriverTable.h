// The global "Driver" of qellua-run scripts: the event loop, the time, the console command and the console's lines.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua_run {

class Desktop;

// pump([s]), run([s]), quit(), now(), execLua(text), console(); the desktop must outlive the state.
void OpenDriverTable(lua_State* L, Desktop& desktop);

}
