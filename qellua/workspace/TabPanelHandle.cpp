// Making and resolving tab panel handles.
#include "qellua/workspace/TabPanelHandle.h"

#include "qellua/workspace/LuaBackedTabPanelBase.h"
#include "qellua/workspace/LuaBackedToolsTab.h"
#include "qellua/workspace/ScriptWorkspace.h"

#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include <new>

namespace qellua::workspace {

using qelworkspace::workspace::TabPanel;

// Builds the userdata blocks through which scripts hold panels, and turns them back into pointers
// at each use. A block either points at its panel or carries only the id to search for, and
// GetTabPanel picks the check by whether the pointer is set. Script-backed panels lend a weak
// token, which shows that a panel has gone without touching its memory. GetToolBar goes by that
// token alone and does not ask for the workspace.
const char* const kTabPanelMetatable = "qellua.qelTabPanel";
const char* const kToolBarMetatable = "qellua.qelToolBar";

namespace {

TabPanelHandle* PushBlock(lua_State* L, TabPanel* panel, LuaBackedToolsTab* toolBar)
{
    auto* handle = static_cast<TabPanelHandle*>(lua_newuserdata(L, sizeof(TabPanelHandle)));
    // lua_newuserdata returns raw memory, so the weak pointer inside has to be constructed in
    // place before it is assigned.
    new (handle) TabPanelHandle{panel->GetID(), panel, toolBar, static_cast<uint8_t>(toolBar ? 1 : 0), {}, false};
    if (const auto* scripted = dynamic_cast<const LuaBackedTabPanelBase*>(panel)) {
        handle->alive = scripted->GetLivenessToken();
        // Kept apart from the token because expired() is also true for a weak pointer that was
        // never set.
        handle->hasToken = true;
    }
    // Set only after construction, since the metatable's __gc resets the token and needs a
    // constructed block.
    EnsureTabPanelMetatable(L);
    lua_setmetatable(L, -2);
    return handle;
}

// A directly referring handle's panel, or null once it is gone.
bool DirectPanelLives(const TabPanelHandle& handle, qelworkspace::workspace::Workspace* workspace)
{
    if (handle.hasToken)
        return !handle.alive.expired();
    // The stored pointer is compared but not followed, so it may be stale. Another panel found
    // under the same id at a different address does not match.
    return qelworkspace::workspace::WorkspaceUtils::FindTabFromTabPanelID(workspace, handle.id) == handle.panel;
}

}

TabPanelHandle* PushTabPanelHandle(lua_State* L, TabPanel* panel) { return PushBlock(L, panel, nullptr); }

TabPanelHandle* PushToolBarTabPanelHandle(lua_State* L, LuaBackedToolsTab* toolBar)
{
    return PushBlock(L, toolBar, toolBar);
}

int PushTabPanelHandleById(lua_State* L, TabPanel* panel)
{
    if (!panel)
        return 0;
    // Without the pointer, GetTabPanel searches by id at every use.
    PushTabPanelHandle(L, panel)->panel = nullptr;
    return 1;
}

TabPanelHandle* CheckTabPanelHandle(lua_State* L, int index, const char* metatable)
{
    return static_cast<TabPanelHandle*>(luaL_checkudata(L, index, metatable));
}

TabPanel* GetTabPanel(const TabPanelHandle& handle)
{
    qelworkspace::workspace::Workspace* workspace = GetScriptWorkspace();
    if (!workspace)
        return nullptr;
    if (handle.panel)
        return DirectPanelLives(handle, workspace) ? handle.panel : nullptr;
    return qelworkspace::workspace::WorkspaceUtils::FindTabFromTabPanelID(workspace, handle.id);
}

LuaBackedTabPanelBase* GetLuaBackedTabPanel(const TabPanelHandle& handle)
{
    // A null panel stays null through the cast, so callers need one test for both "gone" and "not
    // script-backed".
    return dynamic_cast<LuaBackedTabPanelBase*>(GetTabPanel(handle));
}

LuaBackedToolsTab* GetToolBar(const TabPanelHandle& handle)
{
    return handle.toolBar && handle.hasToken && !handle.alive.expired() ? handle.toolBar : nullptr;
}

void PushToolBar(lua_State* L, const TabPanelHandle& handle)
{
    auto* block = static_cast<TabPanelHandle*>(lua_newuserdata(L, sizeof(TabPanelHandle)));
    // The copy has its own weak token, so the tool bar object may outlive the handle it came from.
    new (block) TabPanelHandle(handle);
    EnsureToolBarMetatable(L);
    lua_setmetatable(L, -2);
}

int ReleaseHandleBlock(lua_State* L, const char* metatable)
{
    // Emptied rather than destroyed, so that a script calling __gc itself leaves a block that is still sound.
    CheckTabPanelHandle(L, 1, metatable)->alive.reset();
    return 0;
}

}
