// Tab panel handles ("qellua.qelTabPanel"): how scripts hold a docked panel. A handle finds its panel by id through
// the workspace, or, while it refers to it directly, checks that the panel still lives; it never keeps it alive.
#pragma once

#include "toolkit/qelworkspace/workspace/TabPanel.h"

#include "kernel/Tessivar.h"

#include <cstdint>
#include <memory>

namespace qellua::workspace {

class LuaBackedTabPanelBase;
class LuaBackedToolsTab;

extern const char* const kTabPanelMetatable;
extern const char* const kToolBarMetatable;

struct TabPanelHandle {
    uint32_t id;
    // Set while the handle refers to the panel directly; null: found by id.
    qelworkspace::workspace::TabPanel* panel;
    // Set only on handles made for a tool-bar panel; never cleared.
    LuaBackedToolsTab* toolBar;
    uint8_t isToolBar;
    // The script-backed panel's liveness; empty for the workspace's own panels.
    std::weak_ptr<const void> alive;
    bool hasToken;
};

// Push a handle that refers to the panel directly.
TabPanelHandle* PushTabPanelHandle(lua_State* L, qelworkspace::workspace::TabPanel* panel);
TabPanelHandle* PushToolBarTabPanelHandle(lua_State* L, LuaBackedToolsTab* toolBar);
// Push a handle that finds the panel by id, or nothing for none; returns the number of values pushed.
int PushTabPanelHandleById(lua_State* L, qelworkspace::workspace::TabPanel* panel);

TabPanelHandle* CheckTabPanelHandle(lua_State* L, int index, const char* metatable = kTabPanelMetatable);
// Null without a workspace, for a panel gone, or for an id that names none.
qelworkspace::workspace::TabPanel* GetTabPanel(const TabPanelHandle& handle);
LuaBackedTabPanelBase* GetLuaBackedTabPanel(const TabPanelHandle& handle);
// The tool bar while its panel lives; null otherwise.
LuaBackedToolsTab* GetToolBar(const TabPanelHandle& handle);

// Push the registry metatables, made with their methods on first use.
void EnsureTabPanelMetatable(lua_State* L);
void EnsureToolBarMetatable(lua_State* L);
// Pushes a tool bar object for the handle's tool bar.
void PushToolBar(lua_State* L, const TabPanelHandle& handle);
// The __gc of both kinds of block: lets the liveness token go.
int ReleaseHandleBlock(lua_State* L, const char* metatable);

}
