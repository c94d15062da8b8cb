// The script-filled tools tab.
#include "qellua/workspace/LuaBackedToolsTab.h"

#include "qellua/ui/BoundFunction.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/workspace/TabPanelHandle.h"

#include "toolkit/kirn/app/App.h"

namespace qellua::workspace {

namespace {

// Lets scripts fill a tools tab and hear of tool changes. Adding a tool creates its button,
// subscribes to the button's changes, and enters it in the tool map and the list of ids. Later
// calls find the button by id through that map. A button's change leads to the registered script
// function, which gets the active tool's id and a handle to the tab.
constexpr float kWiderPopup = 50;

// A free function, because its result is needed as a base constructor argument, before the tab
// exists. Null when there is no application.
qelworkspace::workspace::Manager* WorkspaceManager()
{
    kirn::app::App* application = kirn::app::App::GetApp();
    return application ? application->GetWorkspaceManager() : nullptr;
}

}

LuaBackedToolsTab::LuaBackedToolsTab(qelworkspace::workspace::Workspace* workspace,
                                     qelworkspace::workspace::WorkspaceFrameBase* frame, const std::string& tabType,
                                     const std::u16string& displayName)
    : ToolsTab(WorkspaceManager(), workspace, frame, tabType, displayName)
{
    // Builds on the width the base constructor has set, so a width of 150 becomes 200.
    SetWorkspacePopupWidth(GetWorkSpacePopupWidth() + kWiderPopup);
}

LuaBackedToolsTab::~LuaBackedToolsTab()
{
    // Zero stands for no registered function; the state is null until the first registration, so
    // this check also guards its use.
    if (toolChangedRef_ != 0)
        ui::ReleaseReference(state_, toolChangedRef_);
}

void LuaBackedToolsTab::AddTool(int32_t toolId, const std::u16string& name, const std::string& imageBaseName)
{
    kirn::app::App* application = kirn::app::App::GetApp();
    const qelworkspace::sharedui::ToolP tool(new qelworkspace::sharedui::Tool(toolId, name, imageBaseName));
    const qelworkspace::sharedui::ToolPictureButtonP button(new qelworkspace::sharedui::ToolPictureButton(
        toolId, tool, application ? application->GetAppResourceManager() : nullptr,
        application ? application->GetVellamImageCache() : nullptr, true));
    // The callback holds a bare pointer to the tab, so the button must not report changes once the
    // tab is gone.
    button->NotifyWhenChanged([this](const qelui::controls::MessageT&) { OnToolChanged(); });
    toolMap_.AddButtonToToolTab(button, this);
    toolIds_.push_back(toolId);
}

void LuaBackedToolsTab::SetActiveToolID(int32_t toolId)
{
    // An id without a button is ignored.
    if (qelworkspace::sharedui::ToolPictureButton* button = toolMap_.GetToolButtonFromToolID(toolId))
        button->ActivateButton();
}

void LuaBackedToolsTab::SetToolDisabled(int32_t toolId, bool disabled)
{
    if (qelworkspace::sharedui::ToolPictureButton* button = toolMap_.GetToolButtonFromToolID(toolId))
        button->SetDisabled(disabled);
}

void LuaBackedToolsTab::EnableTool(int32_t toolId) { SetToolDisabled(toolId, false); }

void LuaBackedToolsTab::DisableTool(int32_t toolId) { SetToolDisabled(toolId, true); }

void LuaBackedToolsTab::SetAllToolsEnabled(bool enabled)
{
    // The ids are kept in a list of their own because the map is asked for one id at a time.
    for (const int32_t toolId : toolIds_)
        SetToolDisabled(toolId, !enabled);
}

void LuaBackedToolsTab::SetWorkspacePopupEnablement(bool enabled) { GetWorkspacePopup()->UI_SetDisabled(!enabled); }

void LuaBackedToolsTab::RegisterToolChangedCallback(lua_State* L, int32_t reference)
{
    // The old reference goes back through the state it was registered with, so this must happen
    // before either field is overwritten.
    if (toolChangedRef_ != 0)
        ui::ReleaseReference(state_, toolChangedRef_);
    state_ = lua_getmainstate(L);
    toolChangedRef_ = reference;
}

void LuaBackedToolsTab::OnToolChanged()
{
    // Reads the tab's current tool instead of relying on which button sent the message.
    const int32_t active = GetActiveToolID();
    if (!state_ || toolChangedRef_ == 0)
        return;
    ui::CallBoundFunctionFor({state_, toolChangedRef_}, 4, 0,
                             [&](lua_State* L) {
                                 lua_pushinteger(L, active);
                                 // The handle is made anew for each call and follows the id, so
                                 // the script receives (id, tab).
                                 PushToolBarTabPanelHandle(L, this);
                                 return 2;
                             },
                             [](lua_State*, bool) {});
}

}
