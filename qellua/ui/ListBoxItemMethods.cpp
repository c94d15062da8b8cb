// The methods of list box items: the label and its control, the selection state and the checkbox callback.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/FlagMethods.h"
#include "qellua/ui/ScriptCallback.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/HoldWhileCalling.h"
#include "toolkit/qelui/controls/UI_ListBox.h"

#include <memory>

namespace qellua::ui {

namespace {

using qelui::controls::HoldWhileCalling;
using qelui::controls::UI_ListBoxItem;

int Init(lua_State* L)
{
    return ControlMethod<UI_ListBoxItem>(L, [L](UI_ListBoxItem& item) {
        item.Init(CheckText(L, 2));
        return 0;
    });
}

int GetItemLabel(lua_State* L)
{
    return ControlMethod<UI_ListBoxItem>(L, [L](UI_ListBoxItem& item) {
        return LuaControlWrapperFactory(qelui::ui::UI_NodeP(item.GetItemLabel()), L) ? 1 : 0;
    });
}

// The script function is told of the change without the new state, which it reads from the list box.
int SetRequestCheckboxNotify(lua_State* L)
{
    return ControlMethod<UI_ListBoxItem>(L, [L](UI_ListBoxItem& item) {
        luaL_checktype(L, 2, LUA_TFUNCTION);
        const ScriptCallback callback(L);
        UI_ListBoxItem* held = &item;
        item.SetRequestCheckboxNotify(
            std::make_shared<UI_ListBoxItem::CheckboxNotifyFunction>([callback, held](int32_t) {
                const HoldWhileCalling hold(held);
                callback.Call();
            }));
        return 0;
    });
}

}

const luaL_Reg listBoxItemMethods[] = {
    {"Init", Init},
    {"GetItemLabel", GetItemLabel},
    {"IsSelected", GetFlagMethod<UI_ListBoxItem, &UI_ListBoxItem::IsSelected>},
    {"SetRequestCheckboxNotify", SetRequestCheckboxNotify},
    {nullptr, nullptr},
};

}
