// The script module "qellua.uisupport.Alert": note, stop and caution alerts, alerts with buttons, the input box.
#include "qellua/services/AlertSilence.h"
#include "qellua/services/MainWindow.h"
#include "qellua/services/ModuleTables.h"

#include "qellua/ui/TextArguments.h"

#include "toolkit/kirn/uisupport/Alert.h"
#include "toolkit/qelui/dialogs/FileDialogs.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <atomic>

namespace qellua::services {

namespace {

using kirn::uisupport::Alert;

// Gives scripts message alerts and a text input box, with the numbers they need to choose a type
// and icon and to read the response. The alert functions ask Shows before anything else and return
// no values when it refuses. The silence flag is one atomic inside a function, made on first use
// and shared with the exported switch functions, so it can be changed from another thread while
// scripts run.
std::atomic<bool>& Silence()
{
    static std::atomic<bool> silent{false};
    return silent;
}

// Whether the alert is shown: alerts are not silenced and the function got exactly its number of arguments.
bool Shows(lua_State* L, int arguments) { return !Silence() && lua_gettop(L) == arguments; }

// The alert function is a template argument because Lua needs a plain function for each table
// entry. The pushed true lets a script tell a shown alert from a refused call, which returns
// nothing.
template <void (*Show)(const std::u16string&, const std::u16string&)>
int ShowPlain(lua_State* L)
{
    if (!Shows(L, 2))
        return 0;
    Show(ui::CheckText(L, 1), ui::CheckText(L, 2));
    lua_pushboolean(L, 1);
    return 1;
}

int ShowWithButtons(lua_State* L)
{
    // Three or five arguments quietly give no result, whereas four with a non-number among the
    // first two raise a Lua error.
    if (!Shows(L, 4))
        return 0;
    const auto type = static_cast<int32_t>(luaL_checkinteger(L, 1));
    const auto icon = static_cast<int32_t>(luaL_checkinteger(L, 2));
    // The script gets the response as a number, to be compared with the Response constants of the
    // same table.
    lua_pushinteger(L, Alert::Show(type, icon, ui::CheckText(L, 3), ui::CheckText(L, 4)));
    return 1;
}

int SimpleInputBox(lua_State* L)
{
    if (!Shows(L, 3))
        return 0;
    const std::u16string title = ui::CheckText(L, 1);
    const std::u16string prompt = ui::CheckText(L, 2);
    // This string is both the text handed to the box and the text returned to the script, so it
    // cannot be const.
    std::u16string text = ui::CheckText(L, 3);
    qelui::vellam::SupplierInterface* supplier = qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier();
    // A failed or cancelled box gives the single value false; otherwise the script gets true and
    // the text.
    if (!qelui::dialogs::SimpleInputBox(supplier, title, prompt, text, 1, nullptr, 1, 0.0f, 0.0f, 1, 2048)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, 1);
    ui::PushText(L, text);
    return 2;
}

const luaL_Reg functions[] = {
    {"ShowNote", ShowPlain<Alert::ShowNote>},
    {"ShowStop", ShowPlain<Alert::ShowStop>},
    {"ShowCaution", ShowPlain<Alert::ShowCaution>},
    {"Show", ShowWithButtons},
    {"SimpleInputBox", SimpleInputBox},
    {nullptr, nullptr},
};

struct Constant {
    const char* name;
    int32_t value;
};

const Constant constants[] = {
    {"IconNone", Alert::kIconNone},
    {"IconStop", Alert::kIconStop},
    {"IconQuestion", Alert::kIconQuestion},
    {"IconCaution", Alert::kIconCaution},
    {"IconNote", Alert::kIconNote},
    {"TypeOk", Alert::kTypeOk},
    {"TypeOkCancel", Alert::kTypeOkCancel},
    {"TypeAbortRetryIgnore", Alert::kTypeAbortRetryIgnore},
    {"TypeYesNoCancel", Alert::kTypeYesNoCancel},
    {"TypeYesNo", Alert::kTypeYesNo},
    {"TypeRetryCancel", Alert::kTypeRetryCancel},
    {"ResponseOk", Alert::kResponseOk},
    {"ResponseCancel", Alert::kResponseCancel},
    {"ResponseAbort", Alert::kResponseAbort},
    {"ResponseIgnore", Alert::kResponseIgnore},
    {"ResponseYes", Alert::kResponseYes},
    {"ResponseNo", Alert::kResponseNo},
    {"ResponseRetry", Alert::kResponseRetry},
};

}

}

// The header declares both functions extern "C", and that linkage carries over to these
// definitions.
void SetAlertsAreSilent(bool silent) { qellua::services::Silence() = silent; }

bool GetAlertsAreSilent() { return qellua::services::Silence(); }

extern "C" int luaopen_qellua_uisupport_Alert(lua_State* L)
{
    using namespace qellua::services;
    OpenLibrary(L, "qellua.uisupport.Alert", kNoFunctions, "Alert", functions);
    // The module table is on top of the stack. Pushing a value moves it to -2, and lua_setfield
    // pops the value again, so each round starts alike and the table is left as the result.
    for (const Constant& constant : constants) {
        lua_pushinteger(L, constant.value);
        lua_setfield(L, -2, constant.name);
    }
    return 1;
}
