// The script library "qelOSFileDialogToolkit": the system's open, save-as and choose-folder dialogs, each starting
// in the folder last used.
#pragma once

#include "kernel/Tessivar.h"

namespace qel::lua::ui::dialogs {

class OS_LuaFileDialogToolkit {
public:
    // Registers the global library table and leaves it on the stack; returns 1.
    static int InitLua(lua_State* L);
};

}

extern "C" int luaopen_qellua_qelOSFileDialogToolkit(lua_State* L);
