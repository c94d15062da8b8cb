// The Workspaces submenu: save the layout in use under a name, restore or delete a named one, and switch to a
// saved layout through its own item.
#pragma once

#include "toolkit/kirn/uisupport/CommandHandler.h"
#include "toolkit/qelui/utility/OSMenu.h"

#include <functional>
#include <map>
#include <string>

namespace qelworkspace::workspace {
class Manager;
class Workspace;
}

namespace kirn::uisupport {

// Keeps the submenu's items of the named layouts after its fixed items, each under a command id reserved once
// per name.
class PlatformMenuHelper {
public:
    using ReserveIDs = std::function<int32_t(int32_t count)>;

    PlatformMenuHelper(qelui::utility::OSMenu* menu, qelworkspace::workspace::Manager* manager, ReserveIDs reserve);

    // The fixed items stay; the names' items, after a separator, follow the manager's names.
    void Refresh();
    // The name of an item's id, or null.
    const std::u16string* NameOfID(int32_t commandId) const;
    qelui::utility::OSMenu* GetMenu() const { return menu_.get(); }

private:
    qelui::utility::OSMenuP menu_;
    qelworkspace::workspace::Manager* manager_;
    ReserveIDs reserve_;
    int32_t fixedItems_;
    std::map<std::u16string, int32_t> ids_;
};

// The submenu of the main menu that holds the item, or null.
qelui::utility::OSMenu* GetWorkspaceSubMenu(int32_t commandId, qelui::utility::OSMenu* mainMenu);

class WorkspacesCmdAttachment : public CommandAttachment {
public:
    // The helper is not owned and must outlive the attachment. Names are asked for with an input box; restoring
    // proposes the default name. A name no layout has, deleting a built-in layout or saving under a built-in name
    // (or a look-alike of one, which the alert names by the built-in name) is refused with an alert, and nothing
    // changes. A layout file a command could not write is told in one alert with the file and the system's reason.
    WorkspacesCmdAttachment(qelworkspace::workspace::Workspace* workspace, qelworkspace::workspace::Manager* manager,
                            PlatformMenuHelper* helper, int32_t saveAsID, int32_t restoreID, int32_t deleteID,
                            int32_t flags, const std::u16string& defaultName);

    bool DoHandleCommand(int32_t commandId) override;
    bool DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText) override;

private:
    bool AskName(const char* title, const char* prompt, std::u16string& name) const;
    // Tells why the command does nothing: the message's @0 stands for the name.
    void Refuse(const char* title, const char* message, const std::u16string& name) const;
    // Tells the user, once for the command, of the first layout file it could not write, naming it and the reason.
    void TellWriteFailure(int32_t commandId) const;
    void SaveAs();
    void Restore();
    void Delete();

    qelworkspace::workspace::Workspace* workspace_;
    qelworkspace::workspace::Manager* manager_;
    PlatformMenuHelper* helper_;
    int32_t saveAsID_;
    int32_t restoreID_;
    int32_t deleteID_;
    std::u16string defaultName_;
};

}
