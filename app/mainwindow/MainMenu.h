// The program's commands by name, its menu bar and its key map, from the resources "CommandRegistry",
// "MainMenu" and "DefaultKeyMap".
#pragma once

#include "toolkit/qelui/utility/OSMenu.h"

#include <cstdint>

namespace qelui::utility {
class ResourceManager;
}

namespace pelisca {

constexpr int32_t kCommandExit = 105;
constexpr int32_t kCommandSaveWorkspaceAs = 35118;
constexpr int32_t kCommandDeleteWorkspace = 35119;
constexpr int32_t kCommandRestoreWorkspace = 35120;

// Fills the framework's command registry; a broken resource is logged and leaves it empty.
void LoadCommandRegistry(const qelui::utility::ResourceManager* resources);
// The menu bar with the registry's ids; without the debug menu the last menu, when it is "Debug", is left out.
// Null, and logged, when the resource is missing or broken.
qelui::utility::OSMenuP BuildMainMenu(const qelui::utility::ResourceManager* resources, bool debugMenu);
// The key map's bindings, and Ctrl+Q for Exit, which the key map leaves to the code.
void LoadDefaultKeyMap(const qelui::utility::ResourceManager* resources);

}
