// The methods of script dialogs ("qelLuaDialog"): content, buttons, focus, the modal run and the response.
#include "qellua/controls/LuaDialog.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/MethodTables.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <utility>

namespace qellua::ui {

namespace {

using qelui::ui::UI_Node;
using qelui::ui::UI_NodeP;

// Gives scripts the operations of a LuaDialog. Each function in the table at the end passes a body
// to DialogMethod, which has ControlMethod run it with the native dialog. The bodies read their
// own arguments from index 2 and return the number of results they pushed. Controls arrive as
// userdata and are turned into nodes by NodeArgument, while response codes pass through ResponseOf
// on their way in.
template <typename Body>
int DialogMethod(lua_State* L, Body&& body)
{
    return ControlMethod<LuaDialog>(L, std::forward<Body>(body));
}

// The node of the control userdata at index; empty for a released one.
UI_NodeP NodeArgument(lua_State* L, int index)
{
    LuaControlWrapperBase* wrapper = GetControlUserData(L, index);
    return wrapper ? wrapper->GetNode() : UI_NodeP();
}

// Any code other than Cancel and OK becomes None, so a script cannot store a number the
// enumeration does not name.
qelui::ui::DialogResponse ResponseOf(int32_t code)
{
    if (code == qelui::ui::kDialogResponse_Cancel || code == qelui::ui::kDialogResponse_OK)
        return static_cast<qelui::ui::DialogResponse>(code);
    return qelui::ui::kDialogResponse_None;
}

int GetContainer(lua_State* L)
{
    return DialogMethod(L, [L](LuaDialog& dialog) {
        // The factory's answer decides the result count: with 0 the script receives no value at
        // all.
        return LuaControlWrapperFactory(UI_NodeP(dialog.GetContainer()), L) ? 1 : 0;
    });
}

int SetButtons(lua_State* L)
{
    return DialogMethod(L, [L](LuaDialog& dialog) {
        // Both arguments are read before either button is set, and the two local references keep
        // the nodes alive while raw pointers to them are passed on.
        const UI_NodeP ok = NodeArgument(L, 2);
        const UI_NodeP cancel = NodeArgument(L, 3);
        dialog.SetOkButton(CheckedNodeCast<qelui::controls::UI_Button>(ok.get()));
        dialog.SetCancelButton(CheckedNodeCast<qelui::controls::UI_Button>(cancel.get()));
        return 0;
    });
}

int SetInitialFocus(lua_State* L)
{
    return DialogMethod(L, [L](LuaDialog& dialog) {
        // The temporary reference lives until the end of the statement, so the raw pointer stays
        // valid during the call.
        dialog.SetInitialFocus(NodeArgument(L, 2).get());
        return 0;
    });
}

int PushModalWindow(lua_State* L)
{
    return DialogMethod(L, [](LuaDialog& dialog) {
        qelui::ui::UI_NodeManager::Get()->PushModalWindow(&dialog);
        return 0;
    });
}

int PopModalWindow(lua_State* L)
{
    return DialogMethod(L, [](LuaDialog& dialog) {
        qelui::ui::UI_NodeManager::Get()->PopModalWindow(&dialog);
        return 0;
    });
}

// The nested loop runs timers, input and script callbacks until the dialog closes.
int RunModal(lua_State* L)
{
    return DialogMethod(L, [](LuaDialog& dialog) {
        // Nothing is returned here; after the loop ends the script asks for the outcome with
        // GetResponse.
        dialog.RunModal();
        return 0;
    });
}

int GetResponse(lua_State* L)
{
    return DialogMethod(L, [L](LuaDialog& dialog) {
        lua_pushinteger(L, dialog.GetResponse());
        return 1;
    });
}

int SetResponse(lua_State* L)
{
    return DialogMethod(L, [L](LuaDialog& dialog) {
        dialog.SetResponse(ResponseOf(CheckInteger32(L, 2)));
        return 0;
    });
}

int DefaultCloseOk(lua_State* L)
{
    return DialogMethod(L, [](LuaDialog& dialog) {
        // A virtual call, so a script's own request to close is also subject to SetCanCloseWithOk.
        dialog.DefaultCloseOk();
        return 0;
    });
}

int DefaultCloseCancel(lua_State* L)
{
    return DialogMethod(L, [](LuaDialog& dialog) {
        // LuaDialog does not override this one, so cancelling works whatever the OK switch says.
        dialog.DefaultCloseCancel();
        return 0;
    });
}

int SetCanCloseWithOk(lua_State* L)
{
    return DialogMethod(L, [L](LuaDialog& dialog) {
        // Follows Lua's truth rules: nil or a missing argument turns closing with OK off, while 0
        // counts as true.
        dialog.SetCanCloseWithOk(lua_toboolean(L, 2) != 0);
        return 0;
    });
}

int InstallTimer(lua_State* L)
{
    // The shared timer method takes its arguments from the state, so the dialog parameter stays
    // unnamed; DialogMethod still ties the call to a LuaDialog.
    return DialogMethod(L, [L](LuaDialog&) { return InstallTimerMethod(L); });
}

int RemoveTimer(lua_State* L)
{
    return DialogMethod(L, [L](LuaDialog&) { return RemoveTimerMethod(L); });
}

}

// The names are what scripts call, and the null pair marks the end for code that walks the table.
const luaL_Reg dialogMethods[] = {
    {"GetContainer", GetContainer},
    {"SetButtons", SetButtons},
    {"SetInitialFocus", SetInitialFocus},
    {"PushModalWindow", PushModalWindow},
    {"PopModalWindow", PopModalWindow},
    {"RunModal", RunModal},
    {"GetResponse", GetResponse},
    {"SetResponse", SetResponse},
    {"DefaultCloseOk", DefaultCloseOk},
    {"DefaultCloseCancel", DefaultCloseCancel},
    {"SetCanCloseWithOk", SetCanCloseWithOk},
    {"InstallTimer", InstallTimer},
    {"RemoveTimer", RemoveTimer},
    {nullptr, nullptr},
};

}
