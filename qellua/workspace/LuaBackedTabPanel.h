// Script-backed docked panels: an ordinary tab, a tool-bar tab and a border element, each turning the workspace's
// and the toolkit's calls into calls of the script functions bound to it.
#pragma once

#include "qellua/workspace/LuaBackedTabPanelBase.h"
#include "qellua/workspace/LuaBackedToolsTab.h"
#include "qellua/workspace/PanelScript.h"

#include "toolkit/kirn/uisupport/CommandHandler.h"
#include "toolkit/qelworkspace/workspace/WorkspaceBorderElement.h"

#include <type_traits>

namespace qellua::workspace {

// Puts a script between the workspace and a panel: each override passes its call to the shared
// script object, which finds the Lua function by operation id, or answers from a flag or list that
// the script set earlier. The module side fills that object through the base interface by binding
// functions, installing timers and setting flags. The panel base is a template parameter, so tabs
// and tool bars share one implementation and differ where the tool-bar constant says so. The
// border element adds one more interface to the ordinary tab.
template <typename Panel>
class LuaBackedTabPanel : public Panel, public LuaBackedTabPanelBase, public kirn::uisupport::CommandHandler {
public:
    LuaBackedTabPanel(lua_State* L, qelworkspace::workspace::Workspace* workspace,
                      qelworkspace::workspace::WorkspaceFrameBase* frame, const std::string& tabType,
                      const std::u16string& displayName);
    ~LuaBackedTabPanel() override;

    bool BindOperation(int32_t operationId, int32_t reference) override;
    bool InstallTimer(float seconds, int32_t reference, int32_t& timerId) override;
    void RemoveTimer(int32_t timerId) override;
    void RemoveAllTimers() override;
    void SetAllowClose(bool allow) override { script_.allowClose = allow; }
    void SetAllowTabless(bool allow) override { script_.allowTabless = allow; }
    void AddSnapSize(const qelworkspace::workspace::Point32& size) override { script_.snapSizes.push_back(size); }
    void ClearSnapSizes() override { script_.snapSizes.clear(); }
    // Weak, so holding the token does not prolong the panel's life.
    std::weak_ptr<const void> GetLivenessToken() const override { return script_.LivenessToken(); }

    bool UI_SupportsVellam() const override { return true; }
    void UI_Draw(qelui::vellam::Vellam& context) override;
    void UI_SizeChanged(const qelui::ui::RectF& bounds) override;
    bool UI_DoMouseEvent(qelui::ui::UI_Node* target, qelui::ui::MouseEvent& event) override;
    void UI_Show(bool show) override;
    bool UI_DoTimerNotify(int32_t timerId) override;

    bool AllowClose() const override { return script_.allowClose; }
    bool AllowTabless() const override { return script_.allowTabless; }
    void NotifyOrientationChanged(bool vertical) override;
    void PopulateFlyoutMenu(qelui::utility::OSMenu* menu) override;
    bool DoFlyoutMenuCommand(int32_t commandId) override { return script_.FlyoutMenuCommand(commandId); }
    void DoGetSnapSizes(std::vector<qelworkspace::workspace::Point32>& sizes) override;
    // Saving and loading go to the script alone; the base versions are not called, so state the
    // base would keep has to be handled by the bound functions.
    void DoSaveStateData(qelcore::proplist::PropList* state) override { script_.CallWithState(kOp_DoSaveStateData, state); }
    void DoLoadStateData(qelcore::proplist::PropList* state) override { script_.CallWithState(kOp_DoLoadStateData, state); }

protected:
    bool DoHandleCommand(int32_t commandId) override { return script_.HandleCommand(commandId); }
    bool DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText) override
    {
        return script_.CommandEnabled(commandId, enabled, checked, displayText);
    }

private:
    // Known at compile time, so the branch that does not apply is dropped from each instantiation.
    static constexpr bool kToolBar = std::is_same_v<Panel, LuaBackedToolsTab>;

    // Destroyed after the destructor's body and before the panel base, so the body can still make
    // its last call through it.
    PanelScript script_;
};

// Keeps including files from instantiating the members themselves; they link to the instances made
// in the source file. Using another panel base without such an instance fails at link time.
extern template class LuaBackedTabPanel<qelworkspace::workspace::TabPanel>;
extern template class LuaBackedTabPanel<LuaBackedToolsTab>;

// Takes the tab's constructors unchanged. Bases are destroyed in reverse order, so the
// border-element part is already gone when the tab's destructor tells the script.
class LuaBackedWorkspaceBorderElement : public LuaBackedTabPanel<qelworkspace::workspace::TabPanel>,
                                        public qelworkspace::workspace::WorkspaceBorderElement {
public:
    using LuaBackedTabPanel::LuaBackedTabPanel;
    ~LuaBackedWorkspaceBorderElement() override;
};

}
