// A tools tab whose tools scripts add, and which tells a script function when the active tool changes.
#pragma once

#include "toolkit/qelworkspace/sharedui/ToolsTab.h"

#include "kernel/Tessivar.h"

#include <vector>

namespace qellua::workspace {

class LuaBackedToolsTab : public qelworkspace::sharedui::ToolsTab {
public:
    // The workspace pop-up is 50 wider than the tools tab's own.
    LuaBackedToolsTab(qelworkspace::workspace::Workspace* workspace, qelworkspace::workspace::WorkspaceFrameBase* frame,
                      const std::string& tabType, const std::u16string& displayName);
    ~LuaBackedToolsTab() override;

    void AddTool(int32_t toolId, const std::u16string& name, const std::string& imageBaseName);
    void SetActiveToolID(int32_t toolId);
    void EnableTool(int32_t toolId);
    void DisableTool(int32_t toolId);
    // Every tool added, in order of addition (a tool added twice twice).
    void SetAllToolsEnabled(bool enabled);
    void SetWorkspacePopupEnablement(bool enabled);
    // Takes the registry reference; a function registered before is replaced.
    void RegisterToolChangedCallback(lua_State* L, int32_t reference);

protected:
    // Called with this tab's active tool id and a handle that refers to the panel.
    virtual void OnToolChanged();

private:
    void SetToolDisabled(int32_t toolId, bool disabled);

    qelworkspace::sharedui::ToolMap toolMap_;
    std::vector<int32_t> toolIds_;
    lua_State* state_ = nullptr;
    int32_t toolChangedRef_ = 0;
};

}
