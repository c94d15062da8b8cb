// Creating script-backed panels and attaching their scripts.
#include "qellua/workspace/LuaTabCreator.h"

#include "qellua/ui/BoundFunction.h"
#include "qellua/workspace/LuaBackedTabPanel.h"
#include "qellua/workspace/TabPanelHandle.h"

namespace qellua::workspace {

using qelworkspace::workspace::TabPanel;
using qelworkspace::workspace::TabPanelP;

// Makes a panel of the kind fixed at construction and introduces it to its script. Each creation
// builds the panel, then calls the attach function with a fresh handle, through which the script
// can set the panel up before the workspace receives it. For that one call the handle points
// straight at the panel.
LuaTabCreator::LuaTabCreator(lua_State* L, const std::u16string& displayName, const std::string& tabType,
                             int32_t attachRef, TabCreatorKind kind)
    : TabCreator(tabType), attachRef_(attachRef), state_(lua_getmainstate(L)), displayName_(displayName), kind_(kind)
{
}

LuaTabCreator::~LuaTabCreator() = default;

TabPanelP LuaTabCreator::MakePanel(qelworkspace::workspace::Workspace* workspace,
                                   qelworkspace::workspace::WorkspaceFrameBase* frame) const
{
    // An ordinary tab is also the result for a value outside the listed kinds.
    switch (kind_) {
    case kKind_ToolBar:
        return new LuaBackedTabPanel<LuaBackedToolsTab>(state_, workspace, frame, GetTabType(), displayName_);
    case kKind_BorderElement:
        return new LuaBackedWorkspaceBorderElement(state_, workspace, frame, GetTabType(), displayName_);
    case kKind_Tab:
        break;
    }
    return new LuaBackedTabPanel<TabPanel>(state_, workspace, frame, GetTabType(), displayName_);
}

TabPanelP LuaTabCreator::CreateTabPanel(qelworkspace::workspace::Workspace* workspace,
                                        qelworkspace::workspace::WorkspaceFrameBase* frame)
{
    // The counted pointer keeps the panel alive through the attach call, whatever the script does
    // with it.
    const TabPanelP panel = MakePanel(workspace, frame);
    TabPanelHandle* handle = nullptr;
    ui::CallBoundFunctionFor({state_, attachRef_}, 3, 0,
                             [&](lua_State* L) {
                                 // The downcast holds because MakePanel chose the class by the
                                 // same kind.
                                 handle = kind_ == kKind_ToolBar
                                              ? PushToolBarTabPanelHandle(
                                                    L, static_cast<LuaBackedTabPanel<LuaBackedToolsTab>*>(panel.get()))
                                              : PushTabPanelHandle(L, panel.get());
                                 // A copy below the call keeps the block until the call is over.
                                 lua_pushvalue(L, -1);
                                 // Turns function, handle, handle into handle, function, handle:
                                 // the lower one stays out of the call and the upper one is its
                                 // single argument.
                                 lua_insert(L, -3);
                                 return 1;
                             },
                             // From now on a kept handle finds the panel by id.
                             [&](lua_State*, bool) { handle->panel = nullptr; });
    return panel;
}

}
