// The Workspaces submenu over the workspace manager.
#include "toolkit/kirn/uisupport/WorkspacesCmdAttachment.h"

#include "toolkit/kirn/uisupport/Alert.h"
#include "toolkit/qelcore/config/Localizer.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/dialogs/FileDialogs.h"
#include "toolkit/qelworkspace/workspace/Manager.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"

#include <algorithm>

namespace kirn::uisupport {

using qelui::utility::OSMenu;

namespace {

// Fills the Workspaces submenu and carries out its commands. PlatformMenuHelper ties each layout
// name to a command id and rebuilds the items from the manager's names. WorkspacesCmdAttachment
// matches an incoming id first with its three fixed commands and then with the helper's names,
// acts through the manager, tells of a failed write and has the helper rebuild the menu. The
// enabling query matches ids in the same order, so the two must be changed together.
const char* const kNoSuchName = "$$$/kirn/Workspaces/NoSuchName=There is no workspace named \"@0\".";

}

// The fixed items are counted before Refresh adds any, so the menu must already hold all of them.
// Items appended by others afterwards lie beyond the count, and the next Refresh removes them.
PlatformMenuHelper::PlatformMenuHelper(OSMenu* menu, qelworkspace::workspace::Manager* manager, ReserveIDs reserve)
    : menu_(menu), manager_(manager), reserve_(std::move(reserve)), fixedItems_(menu ? menu->Size() : 0)
{
    Refresh();
}

void PlatformMenuHelper::Refresh()
{
    if (!menu_ || !manager_)
        return;
    // Removing from the end leaves the fixed items' positions alone. With 4 fixed items, a
    // separator and 2 names, indices 6, 5 and 4 go.
    while (menu_->Size() > fixedItems_)
        menu_->RemoveItem(menu_->Size() - 1);
    const std::vector<std::u16string> names = manager_->GetWorkspaceNames();
    if (!names.empty())
        menu_->AppendSeparator();
    for (const std::u16string& name : names) {
        // Entries stay in ids_ after a layout is gone, so a name that comes back gets its former
        // id and no new one is used up.
        auto id = ids_.find(name);
        if (id == ids_.end()) {
            const int32_t reserved = reserve_ ? reserve_(1) : 0;
            // A name without an id gets no item, since 0 marks a failed reservation. Nothing is
            // remembered for it, so the next Refresh tries again.
            if (reserved == 0)
                continue;
            id = ids_.emplace(name, reserved).first;
        }
        menu_->AppendItem(name, id->second);
    }
}

const std::u16string* PlatformMenuHelper::NameOfID(int32_t commandId) const
{
    // The map is keyed by name, hence the linear search by id. The pointer returned refers to a
    // key in ids_; entries are never erased, so it holds as long as the helper does.
    const auto found = std::find_if(ids_.begin(), ids_.end(), [commandId](const auto& id) { return id.second == commandId; });
    return found == ids_.end() ? nullptr : &found->first;
}

// Searches depth first, testing a submenu itself before the menus below it. An item lying directly
// on mainMenu is not found, because only submenus are tested; a null menu skips the loop and gives
// null.
OSMenu* GetWorkspaceSubMenu(int32_t commandId, OSMenu* mainMenu)
{
    for (int32_t index = 0; mainMenu && index < mainMenu->Size(); ++index) {
        OSMenu* sub = mainMenu->GetItemSubMenu(index);
        if (!sub)
            continue;
        if (sub->FindItemID(commandId) >= 0)
            return sub;
        if (OSMenu* deeper = GetWorkspaceSubMenu(commandId, sub))
            return deeper;
    }
    return nullptr;
}

WorkspacesCmdAttachment::WorkspacesCmdAttachment(qelworkspace::workspace::Workspace* workspace,
                                                 qelworkspace::workspace::Manager* manager, PlatformMenuHelper* helper,
                                                 int32_t saveAsID, int32_t restoreID, int32_t deleteID, int32_t,
                                                 const std::u16string& defaultName)
    : workspace_(workspace), manager_(manager), helper_(helper), saveAsID_(saveAsID), restoreID_(restoreID),
      deleteID_(deleteID), defaultName_(defaultName)
{
}

bool WorkspacesCmdAttachment::AskName(const char* title, const char* prompt, std::u16string& name) const
{
    const qelcore::config::Localizer* localizer = qelcore::config::Localizer::Get();
    // False covers both an input box that returns false and an empty name; the callers then stop
    // without an alert.
    return qelui::dialogs::SimpleInputBox(workspace_ ? workspace_->GetDrawSupplier() : nullptr,
                                          localizer->GetLocalizedString(title), localizer->GetLocalizedString(prompt),
                                          name) &&
           !name.empty();
}

void WorkspacesCmdAttachment::Refuse(const char* title, const char* message, const std::u16string& name) const
{
    const qelcore::config::Localizer* localizer = qelcore::config::Localizer::Get();
    Alert::ShowCaution(localizer->GetLocalizedString(title),
                       qelcore::utility::ReplaceInString(localizer->GetLocalizedString(message), {name}));
}

void WorkspacesCmdAttachment::SaveAs()
{
    static const char* const title = "$$$/kirn/Workspaces/SaveTitle=Save Workspace";
    std::u16string name;
    if (!AskName(title, "$$$/kirn/Workspaces/SavePrompt=Workspace name:", name))
        return;
    // An empty result means the name matches no built-in layout. The alert is given the name
    // returned here, which can differ from the typed one. A name already used by another layout
    // passes on to SaveWorkspaceAs without a question.
    if (const std::u16string builtIn = manager_->BuiltInNameOf(name); !builtIn.empty())
        return Refuse(title,
                      "$$$/kirn/Workspaces/BuiltInName=\"@0\" is the name of a built-in workspace. Choose another name.",
                      builtIn);
    manager_->SaveWorkspaceAs(name);
}

void WorkspacesCmdAttachment::Restore()
{
    static const char* const title = "$$$/kirn/Workspaces/RestoreTitle=Restore Workspace";
    std::u16string name = defaultName_;
    if (!AskName(title, "$$$/kirn/Workspaces/RestorePrompt=Workspace to restore:", name))
        return;
    // Tested before restoring, so an unknown name ends in the alert and the layout in use stays.
    if (!manager_->HasWorkspace(name))
        return Refuse(title, kNoSuchName, name);
    manager_->RestoreWorkspace(name);
}

void WorkspacesCmdAttachment::Delete()
{
    static const char* const title = "$$$/kirn/Workspaces/DeleteTitle=Delete Workspace";
    std::u16string name;
    if (!AskName(title, "$$$/kirn/Workspaces/DeletePrompt=Workspace to delete:", name))
        return;
    // Existence is tested before the built-in check, so an unknown name is told as unknown. Both
    // tests must precede DeleteWorkspace.
    if (!manager_->HasWorkspace(name))
        return Refuse(title, kNoSuchName, name);
    if (const std::u16string builtIn = manager_->BuiltInNameOf(name); !builtIn.empty())
        return Refuse(title, "$$$/kirn/Workspaces/BuiltInKept=The built-in workspace \"@0\" cannot be deleted.",
                      builtIn);
    manager_->DeleteWorkspace(name);
}

void WorkspacesCmdAttachment::TellWriteFailure(int32_t commandId) const
{
    // Meant to run after the command's work, when a failure found here belongs to that command;
    // without one there is no alert.
    const std::optional<qelworkspace::workspace::WriteFailure> failure = manager_->TakeWriteFailure();
    if (!failure)
        return;
    const qelcore::config::Localizer* localizer = qelcore::config::Localizer::Get();
    // A failed save keeps the title of its own dialog. The other commands, such as a switch
    // between layouts, did not ask for a save, so their title says what went wrong.
    const char* const title = commandId == saveAsID_ ? "$$$/kirn/Workspaces/SaveTitle=Save Workspace"
                                                     : "$$$/kirn/Workspaces/NotSavedTitle=Workspace Not Saved";
    // The order of the list decides the markers: the file fills @0 and the reason @1.
    Alert::ShowStop(localizer->GetLocalizedString(title),
                    qelcore::utility::ReplaceInString(
                        localizer->GetLocalizedString("$$$/kirn/Workspaces/NotSaved=\"@0\" could not be saved: @1."),
                        {qelcore::utility::UTF8to16(failure->file.string()), qelcore::utility::UTF8to16(failure->reason)}));
}

bool WorkspacesCmdAttachment::DoHandleCommand(int32_t commandId)
{
    if (!manager_)
        return false;
    // Only what this command writes is told: a failure left from writes no command asked for is forgotten.
    manager_->TakeWriteFailure();
    if (commandId == saveAsID_) {
        SaveAs();
    } else if (commandId == restoreID_) {
        Restore();
    } else if (commandId == deleteID_) {
        Delete();
    } else if (const std::u16string* named = helper_ ? helper_->NameOfID(commandId) : nullptr) {
        manager_->SwitchToWorkspace(std::u16string(*named));
    } else {
        // For an id that is not this attachment's, neither the failure alert nor the menu refresh
        // runs.
        return false;
    }
    TellWriteFailure(commandId);
    // Also runs after a cancelled or refused command; the rebuild starts from the manager's names,
    // so it then yields the same items. It has to follow the command's work, or a layout just
    // saved or deleted would show wrongly.
    if (helper_)
        helper_->Refresh();
    return true;
}

bool WorkspacesCmdAttachment::DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string&)
{
    if (!manager_)
        return false;
    // Cleared for every command handled here, so only the item of the current layout can show a
    // mark.
    checked = false;
    if (commandId == saveAsID_ || commandId == restoreID_) {
        enabled = true;
    } else if (commandId == deleteID_) {
        const std::vector<std::u16string> names = manager_->GetWorkspaceNames();
        // Delete is offered only when at least one layout is not built in, since Delete refuses
        // the built-in ones.
        enabled = std::any_of(names.begin(), names.end(),
                              [this](const std::u16string& name) { return !manager_->IsBuiltInWorkspace(name); });
    } else if (const std::u16string* named = helper_ ? helper_->NameOfID(commandId) : nullptr) {
        enabled = true;
        checked = *named == manager_->GetCurrentWorkspaceName();
    } else {
        return false;
    }
    return true;
}

}
