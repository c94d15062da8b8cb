// The drag-drop interface proxy: the drop effect, and the dragged data as receive-data proxies it keeps (in its
// environment table) so that the end of the loan reaches them too.
#include "qellua/ui/DragDropInterfaceProxy.h"

#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/ReceiveDataProxy.h"

namespace qellua::trackview {

namespace {

// A proxy holds a borrowed pointer to the drag interface, which EndDragDropLoan sets to null when
// the lending call is over. Each receive-data proxy handed out is also appended to an array in the
// drag proxy's environment table. That reference keeps it alive as long as the drag proxy, so
// ending the loan can walk the array and clear each pointer. Afterwards the script methods still
// accept the proxy but do nothing.
const char* const kMetatable = "qellua.TrackerDragDropInterface";

DragDropProxy* CheckDragDropProxy(lua_State* L, int index)
{
    return static_cast<DragDropProxy*>(luaL_checkudata(L, index, kMetatable));
}

int Collect(lua_State* L)
{
    // Only the pointer is dropped; the interface belongs to the lender and isn't deleted.
    CheckDragDropProxy(L, 1)->dragDrop = nullptr;
    return 0;
}

int SetDropEffect(lua_State* L)
{
    DragDropProxy* proxy = CheckDragDropProxy(L, 1);
    const auto effect = static_cast<int32_t>(luaL_checkinteger(L, 2));
    if (proxy->dragDrop)
        proxy->dragDrop->SetDropEffect(effect);
    return 0;
}

int GetReceiveData(lua_State* L)
{
    DragDropProxy* proxy = CheckDragDropProxy(L, 1);
    const qelui::datatransfer::OSReceiveData* data = proxy->dragDrop ? proxy->dragDrop->GetReceiveData() : nullptr;
    if (!data)
        return 0;
    datatransfer::ReceiveDataProxy* received = nullptr;
    // The proxy only reads the data, and, not owning it, never deletes it.
    datatransfer::PushReceiveDataProxy(L, const_cast<qelui::datatransfer::OSReceiveData*>(data), &received);
    // Set before the table calls below, since one of them could raise a memory error and leave the
    // proxy to the collector still marked as owning the data.
    received->owned = 0;
    lua_getfenv(L, 1);
    lua_pushvalue(L, -2);
    // The stack holds the data proxy, the environment and a copy of the proxy, so -2 is the
    // environment. With two entries stored, the copy goes to slot 3 and is popped.
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
    return 1;
}

const luaL_Reg methods[] = {
    {"__gc", Collect},
    {"SetDropEffect", SetDropEffect},
    {"GetReceiveData", GetReceiveData},
    {nullptr, nullptr},
};

}

void EnsureDragDropMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

int PushDragDropProxy(lua_State* L, kirn::trackview::TrackerDragAndDropInterface* dragDrop)
{
    auto* proxy = static_cast<DragDropProxy*>(lua_newuserdata(L, sizeof(DragDropProxy)));
    proxy->dragDrop = dragDrop;
    EnsureDragDropMetatable(L);
    lua_setmetatable(L, -2);
    // A new userdata starts with the environment of the running C function. Without a table of its
    // own, proxies would share one array and mix their entries.
    lua_newtable(L);
    lua_setfenv(L, -2);
    return 1;
}

void EndDragDropLoan(lua_State* L, int index)
{
    CheckDragDropProxy(L, index)->dragDrop = nullptr;
    // The index is used for the last time before anything is pushed, so a negative one works too.
    lua_getfenv(L, index);
    const int count = static_cast<int>(lua_objlen(L, -1));
    for (int entry = 1; entry <= count; ++entry) {
        lua_rawgeti(L, -1, entry);
        datatransfer::ClearProxyPointer(static_cast<datatransfer::ReceiveDataProxy*>(lua_touserdata(L, -1)));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}

extern "C" int luaopen_qellua_TrackerDragDropInterface(lua_State* L)
{
    qellua::trackview::EnsureDragDropMetatable(L);
    lua_pop(L, 1);
    return qellua::vellam::OpenModuleTable(L, "TrackerDragDropInterface", nullptr);
}
