// The script module "qellua.qelWorkspace": tab creators, panels by type and id, static elements and the main window.
#include "qellua/workspace/ScriptWorkspace.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/SupplierProxy.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/ui/WrapperFactory.h"
#include "qellua/workspace/LuaTabCreator.h"
#include "qellua/workspace/TabPanelHandle.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelcore/config/Localizer.h"
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include <memory>

namespace qellua::workspace {

namespace {

namespace utils = qelworkspace::workspace::WorkspaceUtils;
using qelworkspace::workspace::TopLevelWindow;
using qelworkspace::workspace::Workspace;

// Offers scripts a table of functions that act on one workspace, reached through this pointer.
// Opening the module sets it and TerminateWorkspace clears it; the functions read it at each call
// and return nothing while it is null, so the table can stay in use after termination. Tabs are
// handled by type or id through the workspace utilities, while static elements, title, bounds and
// full screen go through the main window. Panels go back to scripts as handles, which resolve
// through the same pointer.
Workspace* scriptWorkspace = nullptr;

// The workspace when the call has exactly `count` arguments.
Workspace* WorkspaceFor(lua_State* L, int count)
{
    // A wrong number of arguments looks the same to callers as a missing workspace: the call does
    // nothing and raises no error.
    return lua_gettop(L) == count ? scriptWorkspace : nullptr;
}

TopLevelWindow* MainWindow() { return scriptWorkspace ? scriptWorkspace->GetMainTopLevelWindow() : nullptr; }

// The insertion type of a script position 1 to 4; -1 for any other.
int32_t InsertionType(lua_State* L, int index)
{
    const int32_t position = ui::CheckInteger32(L, index);
    // Scripts count from 1 and the window from 0, so 1 gives 0 and 4 gives 3, while 0 and 5 both
    // give -1, which callers take as "leave it".
    return position >= 1 && position <= 4 ? position - 1 : -1;
}

// Read as unsigned to match the type of the id kept in a handle.
uint32_t CheckPanelId(lua_State* L, int index) { return ui::CheckInteger<uint32_t>(L, index); }

int RegisterCreator(lua_State* L, TabCreatorKind kind)
{
    // The three arguments are the tab type, the display name and the attach function.
    Workspace* workspace = WorkspaceFor(L, 3);
    if (!workspace)
        return 0;
    const std::string tabType = ui::CheckBytes(L, 1);
    const std::string displayName = ui::CheckBytes(L, 2);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    // The script's display name serves as the key for the localizer, and the creator receives the
    // resulting text.
    const std::u16string localized = qelcore::config::Localizer::Get()->GetLocalizedString(displayName);
    // The exact count of three guarantees that the function just checked is the value on top.
    const int32_t attachRef = ui::ReferenceTop(L);
    // An earlier creator for the type is removed first, so registering a type again replaces it,
    // for instance when a script is run twice.
    if (workspace->FindCreator(tabType))
        workspace->UnregisterTabCreator(tabType);
    workspace->RegisterTabCreator(std::make_unique<LuaTabCreator>(L, localized, tabType, attachRef, kind));
    return 0;
}

// The three registration functions differ only in the kind they hand to the creator.
int RegisterTabCreator(lua_State* L) { return RegisterCreator(L, kKind_Tab); }
int RegisterToolbarCreator(lua_State* L) { return RegisterCreator(L, kKind_ToolBar); }
int RegisterWorkspaceBorderElementCreator(lua_State* L) { return RegisterCreator(L, kKind_BorderElement); }

int CreateTab(lua_State* L)
{
    if (Workspace* workspace = WorkspaceFor(L, 1))
        utils::CreateOrReanimateTab(workspace, ui::CheckBytes(L, 1));
    return 0;
}

int ToggleTabState(lua_State* L)
{
    // Accepts one argument or more, unlike its neighbours with their exact count, because the flag
    // is optional and reads as false when left out.
    if (lua_gettop(L) >= 1 && scriptWorkspace)
        utils::ToggleTabState(scriptWorkspace, ui::CheckBytes(L, 1), lua_toboolean(L, 2) != 0);
    return 0;
}

int CloseTabByTabId(lua_State* L)
{
    Workspace* workspace = WorkspaceFor(L, 1);
    if (!workspace)
        return 0;
    // An id that names no panel is ignored.
    if (qelworkspace::workspace::TabPanel* panel = utils::FindTabFromTabPanelID(workspace, CheckPanelId(L, 1)))
        utils::CloseTab(workspace, panel);
    return 0;
}

int ToggleToolbarTabState(lua_State* L)
{
    if (Workspace* workspace = WorkspaceFor(L, 1))
        utils::ToggleToolbarTabState(workspace, ui::CheckBytes(L, 1));
    return 0;
}

int TabIsShown(lua_State* L)
{
    Workspace* workspace = WorkspaceFor(L, 1);
    if (!workspace)
        return 0;
    // Starts as false so that the second result has a defined value even if the query does not set
    // it.
    bool frontMost = false;
    // Must come before the next push, since this call is what fills frontMost.
    lua_pushboolean(L, utils::TabIsShown(workspace, ui::CheckBytes(L, 1), &frontMost));
    lua_pushboolean(L, frontMost);
    return 2;
}

int FindTabByID(lua_State* L)
{
    Workspace* workspace = WorkspaceFor(L, 1);
    // The handle carries only the id and searches again at each use. If no panel is found, nothing
    // is pushed and the script sees nil.
    return workspace ? PushTabPanelHandleById(L, utils::FindTabFromTabPanelID(workspace, CheckPanelId(L, 1))) : 0;
}

int FindFirstTabByType(lua_State* L)
{
    Workspace* workspace = WorkspaceFor(L, 1);
    return workspace ? PushTabPanelHandleById(L, utils::FindFirstTabOfType(workspace, ui::CheckBytes(L, 1))) : 0;
}

int GetSupplierFromMainTLW(lua_State* L)
{
    TopLevelWindow* window = MainWindow();
    return window ? vellam::PushSupplierProxy(L, window->GetWindowNode()->UI_GetDrawSupplier()) : 0;
}

int HasStaticElement(lua_State* L)
{
    TopLevelWindow* window = MainWindow();
    // Without a window the position is not even read, and -1 then stands for both a missing window
    // and a position out of range.
    const int32_t insertion = window ? InsertionType(L, 1) : -1;
    // No value is returned here instead of false, so a script can tell a bad position from an
    // empty one.
    if (insertion < 0)
        return 0;
    lua_pushboolean(L, window->HasStaticElement(insertion));
    return 1;
}

int SetStaticElement(lua_State* L)
{
    TopLevelWindow* window = MainWindow();
    if (!window)
        return 0;
    const std::string tabType = ui::CheckBytes(L, 1);
    // The position is the second argument here, after the tab type; the other static element
    // functions take it first.
    const int32_t insertion = InsertionType(L, 2);
    if (insertion >= 0)
        window->SetStaticElement(tabType, insertion, true);
    return 0;
}

int RemoveStaticElement(lua_State* L)
{
    TopLevelWindow* window = MainWindow();
    const int32_t insertion = window ? InsertionType(L, 1) : -1;
    // A position of 0 or more implies that the window exists, so it needs no test of its own.
    if (insertion >= 0)
        window->RemoveStaticElement(insertion, true);
    return 0;
}

int GetStaticElement(lua_State* L)
{
    TopLevelWindow* window = MainWindow();
    const int32_t insertion = window ? InsertionType(L, 1) : -1;
    qelworkspace::workspace::TabPanel* panel = insertion >= 0 ? window->GetStaticElement(insertion) : nullptr;
    if (!panel)
        return 0;
    // This handle refers to the panel directly, unlike those of the Find functions, so a
    // script-backed element is judged by its liveness token instead of by a search.
    PushTabPanelHandle(L, panel);
    return 1;
}

int GetMainTLWBounds(lua_State* L)
{
    TopLevelWindow* window = MainWindow();
    return window ? vellam::PushRect32ToLua(L, window->GetWindowNode()->UI_GetLocalRect(false)) : 0;
}

int GetMainTLW(lua_State* L)
{
    TopLevelWindow* window = MainWindow();
    // Reports one value only if the factory succeeded, as otherwise a leftover argument could be
    // returned.
    return window && ui::LuaControlWrapperFactory(window->GetWindowNode(), L) ? 1 : 0;
}

int SetMainTLWTitle(lua_State* L)
{
    // The text is checked only when there is a window; without one, even a wrong argument passes
    // unnoticed.
    if (TopLevelWindow* window = MainWindow())
        window->UI_SetTitle(ui::CheckText(L, 1));
    return 0;
}

int SetMainTLWRepresentedFile(lua_State* L)
{
    if (TopLevelWindow* window = MainWindow())
        window->UI_SetRepresentedFilename(ui::CheckText(L, 1));
    return 0;
}

int GetFocusedTabPanel(lua_State* L)
{
    // When no panel has the focus, the null goes through to the push function, which then returns
    // no value.
    return scriptWorkspace ? PushTabPanelHandleById(L, scriptWorkspace->GetFocusedTabPanel()) : 0;
}

int SetFocusedTabPanel(lua_State* L)
{
    if (!scriptWorkspace)
        return 0;
    // An unknown id leaves the focus where it is, so this function cannot be used to clear it.
    if (qelworkspace::workspace::TabPanel* panel = utils::FindTabFromTabPanelID(scriptWorkspace, CheckPanelId(L, 1)))
        scriptWorkspace->SetFocusedTabPanel(panel);
    return 0;
}

int GetLastTouchedTabPanel(lua_State* L)
{
    return scriptWorkspace ? PushTabPanelHandleById(L, scriptWorkspace->GetLastTouchedTabPanel()) : 0;
}

int ReLayoutTopLevelWindows(lua_State*)
{
    if (scriptWorkspace)
        scriptWorkspace->ReLayoutTopLevelWindows();
    return 0;
}

int ToggleFullScreenMode(lua_State*)
{
    if (TopLevelWindow* window = MainWindow())
        window->ToggleFullScreenMode();
    return 0;
}

int IsFullScreenMode(lua_State* L)
{
    TopLevelWindow* window = MainWindow();
    // Without a window the script gets nil, which a plain test treats like false.
    if (!window)
        return 0;
    lua_pushboolean(L, window->IsFullScreenMode());
    return 1;
}

// The names on the left are what scripts call; luaL_register stops at the null pair.
const luaL_Reg functions[] = {
    {"RegisterTabCreator", RegisterTabCreator},
    {"RegisterToolbarCreator", RegisterToolbarCreator},
    {"RegisterWorkspaceBorderElementCreator", RegisterWorkspaceBorderElementCreator},
    {"CreateTab", CreateTab},
    {"ToggleTabState", ToggleTabState},
    {"CloseTabByTabId", CloseTabByTabId},
    {"ToggleToolbarTabState", ToggleToolbarTabState},
    {"TabIsShown", TabIsShown},
    {"FindTabByID", FindTabByID},
    {"FindFirstTabByType", FindFirstTabByType},
    {"GetSupplierFromMainTLW", GetSupplierFromMainTLW},
    {"HasStaticElement", HasStaticElement},
    {"SetStaticElement", SetStaticElement},
    {"RemoveStaticElement", RemoveStaticElement},
    {"GetStaticElement", GetStaticElement},
    {"GetMainTLWBounds", GetMainTLWBounds},
    {"GetMainTLW", GetMainTLW},
    {"SetMainTLWTitle", SetMainTLWTitle},
    {"SetMainTLWRepresentedFile", SetMainTLWRepresentedFile},
    {"GetFocusedTabPanel", GetFocusedTabPanel},
    {"SetFocusedTabPanel", SetFocusedTabPanel},
    {"GetLastTouchedTabPanel", GetLastTouchedTabPanel},
    {"ReLayoutTopLevelWindows", ReLayoutTopLevelWindows},
    {"ToggleFullScreenMode", ToggleFullScreenMode},
    {"IsFullScreenMode", IsFullScreenMode},
    {nullptr, nullptr},
};

}

Workspace* GetScriptWorkspace() { return scriptWorkspace; }

// Only the pointer is stored, without ownership, so it has to be cleared before the workspace is
// destroyed.
void SetScriptWorkspace(Workspace* workspace) { scriptWorkspace = workspace; }

int luaopen_qelluaWorkspace(lua_State* L, Workspace* workspace)
{
    // All Lua states share the one pointer: opening the module again with another workspace also
    // redirects functions and handles that scripts already hold.
    SetScriptWorkspace(workspace);
    // Leaves the table on the stack, and that becomes the module's return value.
    luaL_register(L, "qelWorkspace", functions);
    return 1;
}

void TerminateWorkspace() { SetScriptWorkspace(nullptr); }

}

extern "C" int luaopen_qellua_qelWorkspace(lua_State* L)
{
    kirn::app::App* application = kirn::app::App::GetApp();
    // With no application the module still opens, over a null workspace: its functions exist but
    // return nothing until a workspace is set.
    return qellua::workspace::luaopen_qelluaWorkspace(L, application ? application->GetWorkspace() : nullptr);
}
