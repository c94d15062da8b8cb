// Described dialogs for scripts: the module's functions, the dialog userdata and the handler calls.
#include "qellua/sarn/LuaSarnDialog.h"

#include "qellua/services/AlertSilence.h"
#include "qellua/ui/ControlsModule.h"
#include "qellua/ui/WrapperFactory.h"
#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace qel::lua::sarn {
namespace {

const char* const kMetatable = "Sarn.SarnDialog";

using DialogReference = std::weak_ptr<LuaSarnDialog*>;

// The dialog of the userdata at index, when it is a dialog userdata whose dialog still lives.
LuaSarnDialog* ToDialog(lua_State* L, int index)
{
    void* data = lua_touserdata(L, index);
    if (!data || !lua_getmetatable(L, index))
        return nullptr;
    luaL_getmetatable(L, kMetatable);
    const bool isDialog = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (!isDialog)
        return nullptr;
    const std::shared_ptr<LuaSarnDialog*> dialog = static_cast<DialogReference*>(data)->lock();
    return dialog ? *dialog : nullptr;
}

// The table's field (arguments: table, name), read inside a protected call: the table's metamethods may raise.
int ReadHandlerField(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

int CollectDialog(lua_State* L)
{
    if (void* data = lua_touserdata(L, 1))
        static_cast<DialogReference*>(data)->~DialogReference();
    return 0;
}

// Methods take the dialog from the second slot from the top and the string from the top; a value that is no live
// dialog gives no result.
template <class Method>
int DialogMethod(lua_State* L, Method method)
{
    const int top = lua_gettop(L);
    size_t length = 0;
    const char* text = luaL_checklstring(L, top, &length);
    LuaSarnDialog* dialog = ToDialog(L, top - 1);
    return dialog ? method(*dialog, std::string(text, length)) : 0;
}

int SetTitle(lua_State* L)
{
    return DialogMethod(L, [](LuaSarnDialog& dialog, const std::string& title) {
        try {
            dialog.SetTitle(qelcore::utility::UTF8to16(title));
        } catch (const std::exception& error) {
            qelcore::utility::WriteConsoleLogLine(std::string("dialog layout: ") + error.what());
        }
        return 0;
    });
}

int GetControl(lua_State* L)
{
    return DialogMethod(L, [L](LuaSarnDialog& dialog, const std::string& name) {
        return qellua::ui::LuaControlWrapperFactory(dialog.GetUINodePtr(name), L) ? 1 : 0;
    });
}

kirn::workspace::Workspace* ApplicationWorkspace()
{
    kirn::app::App* application = kirn::app::App::GetApp();
    return application ? application->GetWorkspace() : nullptr;
}

int DoSarnDialog(lua_State* L)
{
    size_t length = 0;
    const char* path = luaL_checklstring(L, 1, &length);
    if (GetAlertsAreSilent())
        return 0;
    // A path cut at a zero byte would name another file.
    if (std::memchr(path, 0, length) != nullptr)
        return 0;
    const qelcore::filesupport::File file(qelcore::utility::UTF8to16({path, length}));
    kirn::workspace::Workspace* workspace = ApplicationWorkspace();
    if (!file.Exists() || !workspace)
        return 0;
    const boost::intrusive_ptr<LuaSarnDialog> dialog(
        new LuaSarnDialog(nullptr, file.FullPath(), workspace, L, lua_gettop(L) > 1 ? 2 : 0));
    dialog->DoModal(L);
    return 0;
}

const luaL_Reg kMethods[] = {{"setTitle", SetTitle}, {"getControl", GetControl}, {nullptr, nullptr}};
const luaL_Reg kFunctions[] = {{"doSarnDialog", DoSarnDialog}, {nullptr, nullptr}};

// Made on first use, so that every dialog userdata has its collector.
void PushDialogMetatable(lua_State* L)
{
    if (!luaL_newmetatable(L, kMetatable))
        return;
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, CollectDialog);
    lua_setfield(L, -2, "__gc");
    luaL_register(L, nullptr, kMethods);
}

}

void LuaSarnDialog::InitLua(lua_State* L)
{
    luaL_checkstack(L, 4, "opening SarnDialog");
    PushDialogMetatable(L);
    luaL_register(L, "SarnDialog", kFunctions);
    qellua::ui::OpenControlsModule(L);
}

LuaSarnDialog::LuaSarnDialog(const qelui::ui::UI_NodeP& parent, const std::u16string& descriptionPath,
                             qelworkspace::workspace::Workspace* workspace, lua_State* L, std::int32_t handlerIndex)
    : SarnDialog(parent, descriptionPath, workspace), handlerIndex_(handlerIndex),
      self_(std::make_shared<LuaSarnDialog*>(this))
{
    PushLua(L);
}

LuaSarnDialog::~LuaSarnDialog() = default;

bool LuaSarnDialog::DoModal(lua_State* L)
{
    PushLua(L);
    RunDialog();
    PopLua();
    return true;
}

void LuaSarnDialog::PopLua()
{
    if (!states_.empty())
        states_.pop_back();
}

void LuaSarnDialog::PushDialogUserdata(lua_State* L)
{
    new (lua_newuserdata(L, sizeof(DialogReference))) DialogReference(self_);
    PushDialogMetatable(L);
    lua_setmetatable(L, -2);
}

bool LuaSarnDialog::PushCallback(const char* name)
{
    lua_State* L = State();
    if (!L || handlerIndex_ == 0 || lua_type(L, handlerIndex_) != LUA_TTABLE || !lua_checkstack(L, 3))
        return false;
    lua_pushcfunction(L, ReadHandlerField);
    lua_pushvalue(L, handlerIndex_);
    lua_pushstring(L, name);
    // A field that cannot be read is no handler.
    if (lua_pcall(L, 2, 1, 0) != 0 || lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return false;
    }
    PushDialogUserdata(L);
    return true;
}

bool LuaSarnDialog::InitControls()
{
    lua_State* L = State();
    if (L && lua_checkstack(L, 3) && PushCallback("initialize") && lua_pcall(L, 1, 0, 0) != 0)
        lua_pop(L, 1); // the handler's error is not reported
    return true;
}

void LuaSarnDialog::HandleActionCallback(morvane::name_t action, const morvane::any_regular_t& value)
{
    bool handled = true;
    lua_State* L = State();
    const std::string handler = std::string("on_") + action.c_str();
    if (L && lua_checkstack(L, 3) && PushCallback(handler.c_str())) {
        lua_pushstring(L, action.c_str());
        // A raising handler leaves its error, a true value: the default handling runs.
        lua_pcall(L, 2, 1, 0);
        handled = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    if (handled)
        SarnDialog::HandleActionCallback(action, value);
}

}
