// The script module "qellua.datatransfer.OSDataTransfer": the application's own data types and the drag cursors.
#include "qellua/services/ModuleTables.h"

#include "qellua/ui/TextArguments.h"

#include "toolkit/qelui/datatransfer/DataTransfer.h"

namespace qellua::datatransfer {

namespace {

// Lets scripts register a custom data type and switch the default cursor support. Both functions
// hand their one argument to the toolkit and return nothing.
int RegisterCustomDataType(lua_State* L)
{
    qelui::datatransfer::RegisterCustomDataType(ui::CheckText(L, 1));
    return 0;
}

int SetDefaultCursorSupport(lua_State* L)
{
    // Lua's own truth rule applies: nil or a missing argument switches the support off, while the
    // number 0 switches it on.
    qelui::datatransfer::SetDefaultCursorSupport(lua_toboolean(L, 1) != 0);
    return 0;
}

const luaL_Reg functions[] = {
    {"RegisterCustomDataType", RegisterCustomDataType},
    {"SetDefaultCursorSupport", SetDefaultCursorSupport},
    {nullptr, nullptr},
};

}

}

extern "C" int luaopen_qellua_datatransfer_OSDataTransfer(lua_State* L)
{
    using namespace qellua::services;
    return OpenLibrary(L, "qellua.datatransfer.OSDataTransfer", kNoFunctions, "OSDataTransfer",
                       qellua::datatransfer::functions);
}
