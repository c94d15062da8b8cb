// The methods that register script functions for a control's change notifications, and the text edit's.
#include "qellua/ui/MethodTables.h"
#include "qellua/ui/TextArguments.h"

#include "qellua/ui/ChangeBinders.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/ScriptFunctions.h"

#include "toolkit/qelcore/utility/Strings.h"

#include <string>

namespace qellua::ui {

namespace {

using qelui::controls::UI_TextEdit;

// NotifyWhen...(function): the function is the last argument; true.
template <typename Binder>
int Register(lua_State* L)
{
    return ControlMethod<typename Binder::Control>(L, [L](typename Binder::Control& control) {
        // Checked before the binder is looked up, so a wrong argument neither installs a
        // notification nor leaves a reference behind.
        luaL_checktype(L, 2, LUA_TFUNCTION);
        // The first registration on a control creates the binder and installs its notification;
        // later ones find the same binder, so the toolkit notification is not installed twice.
        Binder& binder = GetOrCreateChangeBinder<Binder>(control);
        binder.Register(L, ReferenceTop(L));
        lua_pushboolean(L, 1);
        return 1;
    });
}

// Takes no function argument: it releases every registration of this kind on the control. The
// binder stays in its slot, so a later Register reuses it. Without a binder the call does nothing.
template <typename Binder>
int Cancel(lua_State* L)
{
    return ControlMethod<typename Binder::Control>(L, [](typename Binder::Control& control) {
        if (Binder* binder = FindChangeBinder<Binder>(control))
            binder->Cancel();
        return 0;
    });
}

template <typename Body>
int TextEditMethod(lua_State* L, Body&& body)
{
    return ControlMethod<UI_TextEdit>(L, std::forward<Body>(body));
}

// Returns the result count, so a lambda can hand it straight back as its own return value.
int PushBoolean(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

int SelectAll(lua_State* L)
{
    return TextEditMethod(L, [](UI_TextEdit& edit) {
        edit.SelectAll();
        return 0;
    });
}

// CheckText turns argument 2 into the toolkit's text and raises an error if it cannot;
// GetStringValue goes the other way through PushText.
int SetStringValue(lua_State* L)
{
    return TextEditMethod(L, [L](UI_TextEdit& edit) {
        edit.SetValue(CheckText(L, 2));
        return 0;
    });
}

int GetStringValue(lua_State* L)
{
    return TextEditMethod(L, [L](UI_TextEdit& edit) {
        PushText(L, edit.GetValue());
        return 1;
    });
}

// Passes the number on as given, unlike NewTextEdit, which applies a size only when it is above 0.
int SetCustomFontSize(lua_State* L)
{
    return TextEditMethod(L, [L](UI_TextEdit& edit) {
        edit.SetCustomFontSize(static_cast<float>(luaL_checknumber(L, 2)));
        return 0;
    });
}

int GetErrorState(lua_State* L)
{
    return TextEditMethod(L, [L](UI_TextEdit& edit) { return PushBoolean(L, edit.GetErrorState()); });
}

// Copy does not consult this itself, so a script that needs to know beforehand has to ask first.
int CanCopy(lua_State* L)
{
    return TextEditMethod(L, [L](UI_TextEdit& edit) { return PushBoolean(L, edit.CanCopy()); });
}

int Copy(lua_State* L)
{
    return TextEditMethod(L, [](UI_TextEdit& edit) {
        edit.Copy();
        return 0;
    });
}

}

// The binder type selects both the control class and the slot in the binding table, so the two
// rows of a pair must name the same one; otherwise the cancel would look in another slot.
const luaL_Reg controlViewNotificationMethods[] = {
    {"NotifyWhenChanged", Register<ControlChangedBinder>},
    {"CancelNotifyWhenChanged", Cancel<ControlChangedBinder>},
    {nullptr, nullptr},
};

const luaL_Reg interactiveControlViewMethods[] = {
    {"NotifyWhenChangedInteractively", Register<InteractiveControlChangedBinder>},
    {"CancelNotifyWhenChangedInteractively", Cancel<InteractiveControlChangedBinder>},
    {nullptr, nullptr},
};

// The function given to NotifyWhenEditEnds receives one argument, the name of the end reason or
// nil.
const luaL_Reg textEditMethods[] = {
    {"SelectAll", SelectAll},
    {"SetStringValue", SetStringValue},
    {"GetStringValue", GetStringValue},
    {"SetCustomFontSize", SetCustomFontSize},
    {"GetErrorState", GetErrorState},
    {"CanCopy", CanCopy},
    {"Copy", Copy},
    {"NotifyWhenEditEnds", Register<TextEditSessionEndedBinder>},
    {nullptr, nullptr},
};

}
