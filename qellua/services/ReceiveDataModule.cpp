// The script module "qellua.datatransfer.OSReceiveData" and its proxies' methods: incoming clipboard or drop data.
#include "qellua/services/ModuleTables.h"
#include "qellua/services/ReceiveDataMethods.h"
#include "qellua/services/ScriptPaths.h"

#include "qellua/ui/ReceiveDataProxy.h"
#include "qellua/ui/TextArguments.h"

namespace qellua::datatransfer {

namespace {

namespace dt = qelui::datatransfer;

// Answers scripts' questions about incoming data held by a proxy. Live reads the proxy's data
// pointer afresh on each call, and the methods return no values when it is null, before looking at
// their other arguments. The library table registered here holds just the clipboard constructor;
// the methods are declared in a header, outside the unnamed namespace, so other code can reach
// them.
const dt::OSReceiveData* Live(lua_State* L) { return CheckReceiveDataProxy(L, 1)->data; }

int NewClipboardReceiveData(lua_State* L) { return PushReceiveDataProxy(L, dt::NewClipboardReceiveData()); }

// One template serves files and folders, since both offer Path().
template <typename Entry>
void PushPaths(lua_State* L, const std::vector<Entry>& entries)
{
    lua_createtable(L, static_cast<int>(entries.size()), 0);
    int index = 0;
    for (const Entry& entry : entries) {
        services::PushPath(L, entry.Path());
        // Stores the path and pops it, so the table is on top again for the next round; the first
        // entry goes to index 1.
        lua_rawseti(L, -2, ++index);
    }
}

const luaL_Reg functions[] = {{"NewClipboardReceiveData", NewClipboardReceiveData}, {nullptr, nullptr}};

}

int DataAvailable(lua_State* L)
{
    const dt::OSReceiveData* data = Live(L);
    if (!data)
        return 0;
    lua_pushboolean(L, data->DataAvailable(ui::CheckText(L, 2)) ? 1 : 0);
    return 1;
}

int GetAsString(lua_State* L)
{
    const dt::OSReceiveData* data = Live(L);
    if (!data)
        return 0;
    ui::PushText(L, data->GetAsString(ui::CheckText(L, 2)));
    return 1;
}

int GetAsText(lua_State* L)
{
    const dt::OSReceiveData* data = Live(L);
    if (!data)
        return 0;
    ui::PushText(L, data->GetAsText());
    return 1;
}

int GetAsFiles(lua_State* L)
{
    const dt::OSReceiveData* data = Live(L);
    if (!data)
        return 0;
    std::vector<qelcore::filesupport::File> files;
    std::vector<qelcore::filesupport::Dir> folders;
    // One call fills both lists. An empty list still becomes an empty table, so with live data a
    // script gets two tables.
    data->GetAsFiles(files, folders);
    PushPaths(L, files);
    PushPaths(L, folders);
    return 2;
}

}

extern "C" int luaopen_qellua_datatransfer_OSReceiveData(lua_State* L)
{
    using namespace qellua::datatransfer;
    EnsureReceiveDataMetatable(L);
    luaL_register(L, "OSReceiveData", functions);
    return 1;
}
