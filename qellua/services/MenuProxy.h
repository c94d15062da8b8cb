// Menus handed to scripts by native code, as "qellua.OSMenu" userdata.
#pragma once

#include "kernel/Tessivar.h"

namespace qelui::utility {
class OSMenu;
}

namespace qellua::services {

// Pushes a menu userdata holding a counted reference to the menu (none for null); returns 1.
int PushOSMenu(lua_State* L, qelui::utility::OSMenu* menu);

}
