// The global "Driver" of qellua-run scripts: the event loop, the time, the console command and the console's lines,
// and the test input (windows, mouse, keys and pictures, see qellua/testing/DriverInput.h).
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::testing {
class TestWindows;
}

namespace qellua_run {

class Desktop;

// pump([s]), run([s]), quit(), now(), execLua(text), console() and the test input; the desktop and the windows
// must outlive the state.
void OpenDriverTable(lua_State* L, Desktop& desktop, qellua::testing::TestWindows& windows);

}
