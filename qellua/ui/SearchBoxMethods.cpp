// The methods of search boxes: the text, the ghost text and the history limits.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/TextArguments.h"

#include "toolkit/qelui/controls/UI_TextEdit.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_SearchBox;

// Gives scripts a search box's text, its ghost text and the size limits of its history and saved
// searches. Each function hands its body to ControlMethod, which supplies the box, so a setter
// finds its argument at stack index 2 and the body's return value is the number of results. The
// limits share one setter and one getter template.
int SetStringValue(lua_State* L)
{
    return ControlMethod<UI_SearchBox>(L, [L](UI_SearchBox& box) {
        box.SetValue(CheckText(L, 2));
        return 0;
    });
}

int GetStringValue(lua_State* L)
{
    return ControlMethod<UI_SearchBox>(L, [L](UI_SearchBox& box) {
        PushText(L, box.GetValue());
        return 1;
    });
}

int SetGhostText(lua_State* L)
{
    return ControlMethod<UI_SearchBox>(L, [L](UI_SearchBox& box) {
        box.SetGhostText(CheckText(L, 2));
        return 0;
    });
}

// The member function is a template argument, so each instance is a plain function that fits a
// luaL_Reg entry without any captured state.
template <void (UI_SearchBox::*Set)(int32_t)>
int SetLimit(lua_State* L)
{
    return ControlMethod<UI_SearchBox>(L, [L](UI_SearchBox& box) {
        (box.*Set)(CheckInteger32(L, 2));
        return 0;
    });
}

template <int32_t (UI_SearchBox::*Get)() const>
int GetLimit(lua_State* L)
{
    return ControlMethod<UI_SearchBox>(L, [L](UI_SearchBox& box) {
        lua_pushnumber(L, (box.*Get)());
        return 1;
    });
}

}

// Each limit needs its setter and getter instantiated with members of the same name.
const luaL_Reg searchBoxMethods[] = {
    {"SetStringValue", SetStringValue},
    {"GetStringValue", GetStringValue},
    {"SetGhostText", SetGhostText},
    {"SetSearchHistoryMaxSize", SetLimit<&UI_SearchBox::SetSearchHistoryMaxSize>},
    {"GetSearchHistoryMaxSize", GetLimit<&UI_SearchBox::GetSearchHistoryMaxSize>},
    {"SetSavedSearchMaxSize", SetLimit<&UI_SearchBox::SetSavedSearchMaxSize>},
    {"GetSavedSearchMaxSize", GetLimit<&UI_SearchBox::GetSavedSearchMaxSize>},
    {"SetSearchHistoryDisplayMaxSize", SetLimit<&UI_SearchBox::SetSearchHistoryDisplayMaxSize>},
    {"GetSearchHistoryDisplayMaxSize", GetLimit<&UI_SearchBox::GetSearchHistoryDisplayMaxSize>},
    {nullptr, nullptr},
};

}
