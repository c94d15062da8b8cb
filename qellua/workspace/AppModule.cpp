// The script module "qellua.kirn.app": the application object, synthetic command ids and activation callbacks.
#include "qellua/workspace/LuaAppActivationListener.h"

#include "qellua/PropListModule.h"
#include "qellua/services/MenuProxy.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/ui/TextArguments.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/uisupport/SyntheticCmdMgr.h"
#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelui/utility/OSMenu.h"
#include "toolkit/qelworkspace/workspace/Manager.h"

namespace qellua::kirn {

namespace {

using ::kirn::app::App;
using ::kirn::uisupport::SyntheticCmdMgr;

// Opens the module table App with its functions and event names, and wraps the application pointer
// in a userdata whose methods work on it. Activation callbacks take another path: scripts hand
// functions to one listener, which is kept in a userdata in the Lua registry and added to the
// application's activation notifier. OpenAppModule must run first, since it makes both the
// metatable GetApp looks up and the listener the callback functions use.
const char* const kMetatable = "qellua.kirn.App";

const char* const kListenerMetatable = "qellua.kirn.AppActivationListener";
// Where the registry keeps the listener's block.
const char* const kListenerAnchor = "qellua.kirn.AppActivationListener.current";

// The one listener, owned by a userdata in its universe's registry so that it ends with the universe at the
// latest; opening the module again ends it sooner, with its registrations.
LuaAppActivationListener* listener = nullptr;
// Address of the field inside the userdata that owns the listener, so that ReplaceListener can
// delete through it and leave null for the later __gc.
LuaAppActivationListener** listenerSlot = nullptr;

int CollectListener(lua_State* L)
{
    auto** slot = static_cast<LuaAppActivationListener**>(luaL_checkudata(L, 1, kListenerMetatable));
    // A block that ReplaceListener has emptied may be collected after its successor is in place;
    // the comparison keeps the new listener's globals from being cleared.
    if (*slot == listener) {
        listener = nullptr;
        listenerSlot = nullptr;
    }
    delete *slot;
    *slot = nullptr;
    return 0;
}

const luaL_Reg listenerMethods[] = {
    {"__gc", CollectListener},
    {nullptr, nullptr},
};

void ReplaceListener(lua_State* L)
{
    // The old userdata outlives its listener until the collector runs; with its field null,
    // CollectListener then deletes a null pointer, which does nothing.
    if (listenerSlot) {
        delete *listenerSlot;
        *listenerSlot = nullptr;
    }
    auto** slot = static_cast<LuaAppActivationListener**>(lua_newuserdata(L, sizeof(LuaAppActivationListener*)));
    *slot = nullptr;
    ui::EnsureProxyMetatable(L, kListenerMetatable, listenerMethods);
    lua_setmetatable(L, -2);
    // Pops the userdata and anchors it before the listener is made: the registry entry is what
    // keeps it from being collected, and the field is still null should making the listener fail.
    lua_setfield(L, LUA_REGISTRYINDEX, kListenerAnchor);
    *slot = new LuaAppActivationListener(L);
    listener = *slot;
    listenerSlot = slot;
    if (App* application = App::GetApp())
        application->GetAppActivationNotifier().AddListener(listener);
}

// Raises the argument error for a value that is not this proxy. The result may be null, as GetApp
// stores whatever App::GetApp returned, so callers test it.
App* Application(lua_State* L) { return *static_cast<App**>(luaL_checkudata(L, 1, kMetatable)); }

int ToString(lua_State* L)
{
    lua_pushfstring(L, "kIrnApp(%p)", luaL_checkudata(L, 1, kMetatable));
    return 1;
}

int GetAppSettings(lua_State* L)
{
    App* application = Application(L);
    return application ? proplist::PushPropListProxy(L, application->GetAppSettings()) : 0;
}

// Writes the settings to their file now: true, or nil and why not, with the file when the system refused it and
// then the system's reason alone.
int SaveAppSettings(lua_State* L)
{
    App* application = Application(L);
    if (!application)
        return 0;
    try {
        application->SaveAppSettings();
    } catch (const qelcore::filesupport::FileWriteException& failure) {
        // The reason comes second in both failures, so a script can read it the same way; the file
        // is an extra third result here.
        lua_pushnil(L);
        lua_pushstring(L, failure.Reason().c_str());
        lua_pushstring(L, failure.File().string().c_str());
        return 3;
    } catch (const std::exception& failure) {
        lua_pushnil(L);
        lua_pushstring(L, failure.what());
        return 2;
    }
    lua_pushboolean(L, 1);
    return 1;
}

// The layout file the workspace manager could not write since the last call and the system's reason, forgotten
// then; nothing when none failed.
int TakeWorkspaceWriteFailure(lua_State* L)
{
    App* application = Application(L);
    qelworkspace::workspace::Manager* manager = application ? application->GetWorkspaceManager() : nullptr;
    const std::optional<qelworkspace::workspace::WriteFailure> failure =
        manager ? manager->TakeWriteFailure() : std::nullopt;
    if (!failure)
        return 0;
    lua_pushstring(L, failure->file.string().c_str());
    lua_pushstring(L, failure->reason.c_str());
    return 2;
}

int PostCommand(lua_State* L)
{
    App* application = Application(L);
    // Read before the application is tested, so a bad argument raises an error even when there is
    // no application.
    const int32_t commandId = ui::CheckInteger32(L, 2);
    if (application)
        ::kirn::uisupport::CommandHandlerBase::CallCommandChain(commandId);
    return 0;
}

int EndEventLoop(lua_State* L)
{
    if (App* application = Application(L))
        application->EndEventLoop();
    return 0;
}

int GetMainMenu(lua_State* L)
{
    App* application = Application(L);
    qelui::utility::OSMenu* menu = application ? application->GetMainMenu() : nullptr;
    return menu ? services::PushOSMenu(L, qelui::utility::CreateOSMenuFromPlatformMenu(menu).get()) : 0;
}

int IsSyntheticCmdID(lua_State* L)
{
    App* application = Application(L);
    const int32_t commandId = ui::CheckInteger32(L, 2);
    if (!application)
        return 0;
    lua_pushboolean(L, SyntheticCmdMgr::Get().IsSyntheticCmdID(commandId));
    return 1;
}

int ReserveCmd(lua_State* L)
{
    if (!Application(L))
        return 0;
    lua_pushinteger(L, SyntheticCmdMgr::Get().ReserveCmd());
    return 1;
}

int ReserveCmdRange(lua_State* L)
{
    App* application = Application(L);
    const int32_t count = ui::CheckInteger32(L, 2);
    if (!application)
        return 0;
    lua_pushinteger(L, SyntheticCmdMgr::Get().ReserveCmdRange(count));
    return 1;
}

int GetApp(lua_State* L)
{
    *static_cast<App**>(lua_newuserdata(L, sizeof(App*))) = App::GetApp();
    // Found by name in the registry, where OpenAppModule put it; the methods have no __gc, so
    // collecting the proxy leaves the application alone.
    luaL_getmetatable(L, kMetatable);
    lua_setmetatable(L, -2);
    return 1;
}

int AddAppActivationCallback(lua_State* L)
{
    const std::string name = ui::CheckBytes(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // The reference doubles as the callback's id: if it is 7 and the listener takes the callback,
    // the script gets 7 and later passes it to RemoveAppActivationCallback with the same name.
    const int32_t reference = ui::ReferenceTop(L);
    int32_t id = 0;
    // The script gets 0 when there is no listener or it refuses; the reference is then released,
    // or the function would stay referenced with no callback to use it.
    if (listener && listener->AddCallback(name, reference))
        id = reference;
    else
        ui::ReleaseReference(lua_getmainstate(L), reference);
    lua_settop(L, 0);
    lua_pushinteger(L, id);
    return 1;
}

int RemoveAppActivationCallback(lua_State* L)
{
    const std::string name = ui::CheckBytes(L, 1);
    const int32_t id = ui::CheckInteger32(L, 2);
    if (listener)
        listener->RemoveCallback(name, id);
    return 0;
}

const luaL_Reg methods[] = {
    {"__tostring", ToString},
    {"GetAppSettings", GetAppSettings},
    {"SaveAppSettings", SaveAppSettings},
    {"TakeWorkspaceWriteFailure", TakeWorkspaceWriteFailure},
    {"PostCommand", PostCommand},
    {"EndEventLoop", EndEventLoop},
    {"GetMainMenu", GetMainMenu},
    {"IsSyntheticCmdID", IsSyntheticCmdID},
    {"ReserveCmd", ReserveCmd},
    {"ReserveCmdRange", ReserveCmdRange},
    {nullptr, nullptr},
};

const luaL_Reg functions[] = {
    {"GetApp", GetApp},
    {"AddAppActivationCallback", AddAppActivationCallback},
    {"RemoveAppActivationCallback", RemoveAppActivationCallback},
    {nullptr, nullptr},
};

}

int OpenAppModule(lua_State* L)
{
    ui::EnsureProxyMetatable(L, kMetatable, methods);
    lua_pop(L, 1);
    // Given a name, luaL_register makes the global table App, or reuses the one already loaded,
    // and leaves it on top for the fields below.
    luaL_register(L, "App", functions);
    for (const char* const* event = kAppEventNames; *event; ++event) {
        lua_pushstring(L, *event);
        lua_setfield(L, -2, *event);
    }
    ReplaceListener(L);
    return 1;
}

}

// require turns the dots of "qellua.kirn.app" into underscores to find this symbol, and C linkage
// keeps the name unmangled.
extern "C" int luaopen_qellua_kirn_app(lua_State* L) { return qellua::kirn::OpenAppModule(L); }
