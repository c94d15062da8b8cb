// The receive-data proxy's metatable, push, check and clearing.
#include "qellua/ui/ReceiveDataProxy.h"

#include "qellua/services/ReceiveDataMethods.h"
#include "qellua/ui/ProxyMetatable.h"

namespace qellua::datatransfer {

namespace {

// Hands the toolkit's incoming data to scripts through a userdata with a pointer and an owned
// flag. PushReceiveDataProxy makes it, the registered methods read from it, and Collect deletes
// data it still holds. Native code that keeps ownership must call ClearProxyPointer before its
// data goes away.
const char* const kMetatable = "qellua.datatransfer.OSReceiveData";

int Collect(lua_State* L)
{
    ReceiveDataProxy* proxy = CheckReceiveDataProxy(L, 1);
    // For a cleared proxy the pointer is null, and deleting null does nothing.
    if (proxy->owned)
        delete proxy->data;
    // Keeps a second __gc call from deleting the data again.
    proxy->data = nullptr;
    return 0;
}

int ToString(lua_State* L)
{
    return qellua::ui::PushAddressText(L, "OSReceiveData", CheckReceiveDataProxy(L, 1)->data);
}

const luaL_Reg methods[] = {{"__gc", Collect}, {"__tostring", ToString},
    {"DataAvailable", DataAvailable},
    {"GetAsString", GetAsString},
    {"GetAsText", GetAsText},
    {"GetAsFiles", GetAsFiles},
    {nullptr, nullptr}};

}

void EnsureReceiveDataMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

int PushReceiveDataProxy(lua_State* L, qelui::datatransfer::OSReceiveData* data, ReceiveDataProxy** place)
{
    auto* proxy = static_cast<ReceiveDataProxy*>(lua_newuserdata(L, sizeof(ReceiveDataProxy)));
    *proxy = ReceiveDataProxy{1, data};
    // The metatable comes after the fields are set, so __gc cannot meet an unset block.
    EnsureReceiveDataMetatable(L);
    lua_setmetatable(L, -2);
    if (place)
        *place = proxy;
    return 1;
}

ReceiveDataProxy* CheckReceiveDataProxy(lua_State* L, int index)
{
    return static_cast<ReceiveDataProxy*>(luaL_checkudata(L, index, kMetatable));
}

void ClearProxyPointer(ReceiveDataProxy* proxy)
{
    if (proxy)
        proxy->data = nullptr;
}

}
