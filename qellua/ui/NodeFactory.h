// The bindings' node factory, which node archives ask for the classes the toolkit does not build itself: the
// bindings' own node types, then the factories a host installed.
#pragma once

#include "toolkit/qelui/ui/UI_Node.h"

#include <functional>
#include <string>

namespace qellua::ui {

// A node of the type, or null when the factory does not know it.
using NodeFactoryFxn = std::function<qelui::ui::UI_NodeP(const std::u16string& typeName)>;

// Appends a copy of the factory to the process-wide list, asked in installation order.
void InstallNodeFactoryFxn(const NodeFactoryFxn& factory);

// "LuaMultiColumnTree", "LuaPictureButton", "LuaStaticImage" and "LuaOverlaySubView" (compared exactly) make the
// bindings' own nodes and are never asked of installed factories; any other type is the first node an installed
// factory makes, or null.
qelui::ui::UI_NodeP MakeNodeOfType(const std::u16string& typeName);

}
