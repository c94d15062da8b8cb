// Makes script-backed panels of one tab type for the workspace and hands each to the script's attach function.
#pragma once

#include "toolkit/qelworkspace/workspace/TabCreator.h"

#include "kernel/Tessivar.h"

#include <cstdint>
#include <string>

namespace qellua::workspace {

enum TabCreatorKind : int32_t { kKind_Tab = 0, kKind_ToolBar = 1, kKind_BorderElement = 2 };

class LuaTabCreator : public qelworkspace::workspace::TabCreator {
public:
    // Keeps the attach function's registry reference for the life of the universe.
    LuaTabCreator(lua_State* L, const std::u16string& displayName, const std::string& tabType, int32_t attachRef,
                  TabCreatorKind kind);
    ~LuaTabCreator() override;

    qelworkspace::workspace::TabPanelP CreateTabPanel(qelworkspace::workspace::Workspace* workspace,
                                                      qelworkspace::workspace::WorkspaceFrameBase* frame) override;

private:
    qelworkspace::workspace::TabPanelP MakePanel(qelworkspace::workspace::Workspace* workspace,
                                                 qelworkspace::workspace::WorkspaceFrameBase* frame) const;

    int32_t attachRef_;
    lua_State* state_;
    std::u16string displayName_;
    TabCreatorKind kind_;
};

}
