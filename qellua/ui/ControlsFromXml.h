// Controls built from node archives: the layouts of the application's resources, read from a developer's debug
// folder first, and the script function that hands a layout's root to the script.
#pragma once

#include "kernel/Tessivar.h"

#include "toolkit/qelui/ui/UI_Node.h"

#include <string>

namespace qellua::ui {

// The root of the layout of that resource name, at (0, 0) and shown, or null after the reason was logged (file,
// line and reason). The layout is NAME-LANGUAGE when the resources hold one of type "xml" for the application's
// language, else NAME; its bytes come from the file LAYOUT.xml of the "xml" folder in the debug folder of
// "app_resources" when that file exists, else from the resource. A name holding "/", "\" or a zero byte, or "."
// or ".." alone, builds nothing.
qelui::ui::UI_NodeP BuildControlsFromXml(const std::u16string& name);

// LoadControlsFromXml(name): the layout's root control, or nothing.
int LoadControlsFromXml(lua_State* L);

}
