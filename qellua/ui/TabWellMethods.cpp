// The methods of tab wells: their tabs, the front tab, the look and the script function of tab actions.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/FlagMethods.h"
#include "qellua/ui/LuaUI_TabWell.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/TextArguments.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_TabItem;
using qelui::controls::UI_TabWell;

// Turns script calls on a tab well into calls on the toolkit control. Each function passes a body
// to ControlMethod, which supplies the well; script arguments follow from index 2, and the number
// returned is the count of results left on the stack. The method table at the end binds script
// names to these functions, while RegisterTabItemActions separately publishes the action numbers,
// which share their names with the toolkit's enumerators.
int AddTab(lua_State* L)
{
    return ControlMethod<UI_TabWell>(L, [L](UI_TabWell& well) {
        const int32_t index = CheckInteger32(L, 2);
        const std::u16string name = CheckText(L, 3);
        // These two follow Lua's truth rule: absent, nil and false give false, while anything
        // else, even the number 0, gives true.
        const bool closable = lua_toboolean(L, 4) != 0;
        const bool lockable = lua_toboolean(L, 5) != 0;
        const bool flyout = OptBoolean(L, 6, false);
        // The fifth argument is fixed at false and cannot be set from scripts; the script's sixth
        // value becomes the last one here.
        well.AddTab(index, name, closable, lockable, false, flyout);
        return 0;
    });
}

int RemoveTab(lua_State* L)
{
    return ControlMethod<UI_TabWell>(L, [L](UI_TabWell& well) {
        well.RemoveTab(CheckInteger32(L, 2));
        return 0;
    });
}

int SetFrontmost(lua_State* L)
{
    return ControlMethod<UI_TabWell>(L, [L](UI_TabWell& well) {
        const int32_t index = CheckInteger32(L, 2);
        // An index that names no tab is ignored: the front tab stays as it was and the script gets
        // no error.
        if (LuaUI_TabWell::IsValidTabIndex(&well, index))
            well.SetFrontmost(index);
        return 0;
    });
}

// Nothing for an index that names no tab.
int GetTabItemText(lua_State* L)
{
    return ControlMethod<UI_TabWell>(L, [L](UI_TabWell& well) {
        // The lookup gives null for an unknown index, which must be tested before the text is
        // read.
        const UI_TabItem* tab = well.GetTabItem(CheckInteger32(L, 2));
        if (!tab)
            return 0;
        PushText(L, tab->GetText());
        return 1;
    });
}

// One body serves both text setters, with the member function chosen at compile time by the method
// table. The index is read before the text, so when both are bad the index is the one reported.
template <void (UI_TabWell::*Update)(int32_t, const std::u16string&)>
int UpdateTab(lua_State* L)
{
    return ControlMethod<UI_TabWell>(L, [L](UI_TabWell& well) {
        const int32_t index = CheckInteger32(L, 2);
        (well.*Update)(index, CheckText(L, 3));
        return 0;
    });
}

int SetTabItemActionFunction(lua_State* L)
{
    // Asks for LuaUI_TabWell rather than UI_TabWell, since the script function reference is handed
    // over through that type.
    return ControlMethod<LuaUI_TabWell>(L, [L](LuaUI_TabWell& well) {
        luaL_checktype(L, 2, LUA_TFUNCTION);
        // ReferenceTop works on the top of the stack, so extra arguments are cut off first: a call
        // with the well, a function and 7 keeps just the first two.
        lua_settop(L, 2);
        well.SetActionFunctionRef(L, ReferenceTop(L));
        return 0;
    });
}

int GetTabScrollbarHeight(lua_State* L)
{
    return ControlMethod<UI_TabWell>(L, [L](UI_TabWell& well) {
        lua_pushinteger(L, well.GetTabScrollbarHeight(0));
        return 1;
    });
}

// Flags whose absent argument is false.
template <void (UI_TabWell::*Set)(bool)>
int SetFlag(lua_State* L)
{
    return ControlMethod<UI_TabWell>(L, [L](UI_TabWell& well) {
        (well.*Set)(OptBoolean(L, 2, false));
        return 0;
    });
}

struct NamedAction {
    const char* name;
    UI_TabWell::TabItemAction action;
};

// The numbers are taken from the enumerators, so a renumbering in the toolkit reaches scripts
// without a change here. Only the names are written out by hand.
const NamedAction tabItemActions[] = {
    {"kTabItemAction_Click", UI_TabWell::kTabItemAction_Click},
    {"kTabItemFrameDrag_Click", UI_TabWell::kTabItemFrameDrag_Click},
    {"kTabItemAction_Close", UI_TabWell::kTabItemAction_Close},
    {"kTabItemAction_MultipanedPopup", UI_TabWell::kTabItemAction_MultipanedPopup},
    {"kTabItemAction_FlyoutMenu", UI_TabWell::kTabItemAction_FlyoutMenu},
    {"kTabItemAction_FrameDrag", UI_TabWell::kTabItemAction_FrameDrag},
    {"kTabItemAction_BecomeFrontmost", UI_TabWell::kTabItemAction_BecomeFrontmost},
    {"kTabItemAction_BecomeNonFrontmost", UI_TabWell::kTabItemAction_BecomeNonFrontmost},
    {"kTabItemAction_ToggleLock", UI_TabWell::kTabItemAction_ToggleLock},
    {"kTabItemAction_ContextMenu", UI_TabWell::kTabItemAction_ContextMenu},
    {"kTabItemAction_WheelScroll", UI_TabWell::kTabItemAction_WheelScroll},
};

}

// The null pair ends the table; new methods go before it, or a walk of the list never reaches
// them.
const luaL_Reg tabWellMethods[] = {
    {"AddTab", AddTab},
    {"RemoveTab", RemoveTab},
    {"SetFrontmost", SetFrontmost},
    {"SetShowTabsOnly", SetFlag<&UI_TabWell::SetShowTabsOnly>},
    {"GetTabItemText", GetTabItemText},
    {"UpdateTabName", UpdateTab<&UI_TabWell::UpdateTabName>},
    {"UpdateTabToolTip", UpdateTab<&UI_TabWell::UpdateTabToolTip>},
    {"SetTabItemActionFunction", SetTabItemActionFunction},
    {"GetTabScrollbarHeight", GetTabScrollbarHeight},
    {"SetIndicateFocus", SetFlag<&UI_TabWell::SetIndicateFocus>},
    {nullptr, nullptr},
};

void RegisterTabItemActions(lua_State* L)
{
    // The table to fill must be on top of the stack on entry. Each pushed number moves it to -2,
    // and lua_setfield pops the number again, so the table is back on top for the next round.
    for (const NamedAction& named : tabItemActions) {
        lua_pushinteger(L, named.action);
        lua_setfield(L, -2, named.name);
    }
}

}
