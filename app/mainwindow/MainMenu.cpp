// Commands, menus and keys from the program's resources.
#include "app/mainwindow/MainMenu.h"

#include "app/mainwindow/ResourceText.h"

#include "toolkit/kirn/uisupport/CommandRegistry.h"
#include "toolkit/kirn/uisupport/KeyCommandManager.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelui/utility/UI_XMLMenuParser.h"

namespace pelisca {

using kirn::uisupport::CommandRegistry;

// Turns three XML resources into the command registry, the menu bar and the key bindings. The
// registry must be loaded before the menu is built, because the menu parser looks up command ids
// by name in it. Failures are logged and do not stop the program.
void LoadCommandRegistry(const qelui::utility::ResourceManager* resources)
{
    const std::string text = LoadResourceText(resources, u"CommandRegistry", "xml");
    std::string reason;
    if (!text.empty() && !CommandRegistry::Get().LoadFromBuffer(text, true, &reason))
        qelcore::utility::WriteConsoleLogLine("CommandRegistry: " + reason);
}

qelui::utility::OSMenuP BuildMainMenu(const qelui::utility::ResourceManager* resources, bool debugMenu)
{
    const std::string text = LoadResourceText(resources, u"MainMenu", "xml");
    if (text.empty())
        return nullptr;
    qelui::utility::OSMenuP menu = qelui::utility::CreateOSMenu();
    // The parser does its work in the constructor and fills the menu passed to it.
    const qelui::utility::UI_XMLMenuParser parser(
        menu.get(), text, {}, [](std::string_view name) { return CommandRegistry::Get().CommandIDForName(name); });
    if (!parser.Succeeded()) {
        qelcore::utility::WriteConsoleLogLine("MainMenu: " + parser.GetError());
        // The menu may be partly filled by now; it is given up here.
        return nullptr;
    }
    // An empty menu gives -1, which the next test keeps away from GetItemText.
    const int32_t last = menu->Size() - 1;
    if (!debugMenu && last >= 0 && menu->GetItemText(last) == u"Debug")
        menu->RemoveItem(last);
    return menu;
}

void LoadDefaultKeyMap(const qelui::utility::ResourceManager* resources)
{
    kirn::uisupport::KeyCommandManager& keys = kirn::uisupport::KeyCommandManager::Get();
    const std::string text = LoadResourceText(resources, u"DefaultKeyMap", "xml");
    std::string reason;
    if (!text.empty() && !keys.LoadKeyMappingsFromBuffer(text, &reason))
        qelcore::utility::WriteConsoleLogLine("DefaultKeyMap: " + reason);
    // Added after the resource and outside its check, so Exit has its key even when the key map is
    // missing or broken.
    keys.AddKeyMapping(kCommandExit, qelui::ui::KeyboardCode(0x80000051u), qelui::ui::kModKey_Command, 1, nullptr,
                       false, false);
}

}
