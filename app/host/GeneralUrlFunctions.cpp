// The library's state and its URL functions: requests on the worker, callbacks on the main thread.
#include "app/host/GeneralState.h"

#include "kernel/Tessivar.h"

#include <boost/system/system_error.hpp>


namespace pelisca {

namespace {

// Ties URL requests to the life of the Lua state. OpenUrlAsync parks the callback in the registry
// and gives the worker a completion that posts deliver to the main thread, while OpenUrl fetches
// within the call and returns the word itself. Completions share the UrlDelivery, so one that runs
// after closeGeneralState finds it closed and does not touch Lua.
constexpr const char* stateType = "pelisca.General";

int closeGeneralState(lua_State* L)
{
    auto** state = static_cast<GeneralState**>(luaL_checkudata(L, 1, stateType));
    // Null when making the state failed after the metatable was set.
    if (*state) {
        (*state)->delivery->open = false;
        // The delivery is marked closed first, because this drops the state's hold on it while
        // completions may keep theirs.
        delete *state;
        *state = nullptr;
    }
    return 0;
}

// Calls the callback held by `reference` with the outcome, in protected mode; its error ends there.
void deliver(UrlDelivery& delivery, int reference, const std::optional<std::string>& body)
{
    if (!delivery.open)
        return;
    lua_State* L = delivery.mainState;
    const int top = lua_gettop(L);
    if (lua_checkstack(L, 3)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
        lua_pushboolean(L, body ? 1 : 0);
        if (body)
            lua_pushlstring(L, body->data(), body->size());
        else
            lua_pushnil(L);
        lua_pcall(L, 2, 0, 0);
    }
    // Freed even when there was no stack room for the call, or the callback would stay in the
    // registry.
    luaL_unref(L, LUA_REGISTRYINDEX, reference);
    // Also drops the error message that a failed call leaves.
    lua_settop(L, top);
}

}

GeneralState& PushGeneralState(lua_State* L)
{
    auto** slot = static_cast<GeneralState**>(lua_newuserdata(L, sizeof(GeneralState*)));
    *slot = nullptr;
    if (luaL_newmetatable(L, stateType)) {
        lua_pushcfunction(L, closeGeneralState);
        lua_setfield(L, -2, "__gc");
    }
    // The finalizer is attached while the slot is null, so no Lua error can strand a state already
    // made.
    lua_setmetatable(L, -2);
    *slot = new GeneralState;
    return **slot;
}

GeneralState& GeneralStateOf(lua_State* L)
{
    // Works only in functions registered with the state as first upvalue.
    return **static_cast<GeneralState**>(lua_touserdata(L, lua_upvalueindex(1)));
}

int OpenUrlAsync(lua_State* L)
{
    std::string host = luaL_checkstring(L, 1);
    std::string path = luaL_checkstring(L, 2);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    GeneralState& state = GeneralStateOf(L);
    if (!state.worker)
        state.worker = std::make_unique<UrlRequestWorker>();
    // Drops extra arguments, so that the callback is on top for luaL_ref to take.
    lua_settop(L, 3);
    const int reference = luaL_ref(L, LUA_REGISTRYINDEX);
    state.worker->request(std::move(host), std::move(path),
                          [delivery = state.delivery, reference](std::optional<std::string> body) {
                              // Shared, so that copying the posted function does not copy the
                              // body.
                              auto outcome = std::make_shared<const std::optional<std::string>>(std::move(body));
                              delivery->mainThread->post(
                                  [delivery, reference, outcome] { deliver(*delivery, reference, *outcome); });
                          });
    return 0;
}

int OpenUrl(lua_State* L)
{
    const std::string host = luaL_checkstring(L, 1);
    const auto port = uint16_t(luaL_checkinteger(L, 2));
    const std::string path = luaL_checkstring(L, 3);
    std::string word, failure;
    try {
        word = FetchFirstWord(host, port, path);
    } catch (const boost::system::system_error& error) {
        failure = error.what();
    }
    if (!failure.empty())
        return luaL_error(L, "%s", failure.c_str());
    lua_pushlstring(L, word.data(), word.size());
    return 1;
}

}
