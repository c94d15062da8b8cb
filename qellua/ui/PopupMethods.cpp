// The methods of pop-up menus: their items, the current item's text and tight margins.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/FlagMethods.h"
#include "qellua/ui/TextArguments.h"

#include "toolkit/qelui/controls/UI_Popup.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_Popup;

// Binds the pop-up menu methods for scripts: each function hands ControlMethod a lambda that works
// on the menu and returns how many results it pushed. Text goes in through CheckText and out
// through PushText, while the tight margins methods are templates made from the toolkit's own
// getter and setter.
int AddItem(lua_State* L)
{
    return ControlMethod<UI_Popup>(L, [L](UI_Popup& popup) {
        popup.AddItem(CheckText(L, 2));
        return 0;
    });
}

int DeleteAllItems(lua_State* L)
{
    // L is not captured because this method reads no further argument and pushes nothing.
    return ControlMethod<UI_Popup>(L, [](UI_Popup& popup) {
        popup.DeleteAllItems();
        return 0;
    });
}

int GetValueString(lua_State* L)
{
    return ControlMethod<UI_Popup>(L, [L](UI_Popup& popup) {
        PushText(L, popup.GetValueString());
        return 1;
    });
}

int SetValueString(lua_State* L)
{
    return ControlMethod<UI_Popup>(L, [L](UI_Popup& popup) {
        popup.SetValueString(CheckText(L, 2), true);
        return 0;
    });
}

}

const luaL_Reg popupMethods[] = {
    {"AddItem", AddItem},
    {"DeleteAllItems", DeleteAllItems},
    {"GetValueString", GetValueString},
    {"SetValueString", SetValueString},
    {"GetTightMargins", GetFlagMethod<UI_Popup, &UI_Popup::GetTightMargins>},
    {"SetTightMargins", SetFlagMethod<UI_Popup, &UI_Popup::SetTightMargins>},
    {nullptr, nullptr},
};

}
