// The constants of the 3D replay engine's library, standing in until the engine is registered.
#include "app/scripting/AppScriptLibraries.h"

#include "quelt3d/commands/CommandType.h"

#include "kernel/Tessivar.h"

#include <cstdint>
#include <utility>

namespace pelisca {

// Builds a Lua table from a list of names and integers and sets it as a global, which also takes
// it off the stack. The draw command's number is cast from CommandType and so follows that enum;
// the others are written out here.
void RegisterReplayEnginePlaceholder(lua_State* L)
{
    using quelt3d::commands::CommandType;
    const std::pair<const char*, int32_t> constants[] = {
        {"kShaderType_Vertex", 0},
        {"kShaderType_Fragment", 1},
        {"kCmd_Context3D_drawTriangles", static_cast<int32_t>(CommandType::Cmd_Context3D_drawTriangles)},
        {"NONE", 0},
        {"ETC1", 1},
        {"PVRTC4", 2},
    };
    lua_createtable(L, 0, static_cast<int>(std::size(constants)));
    for (const auto& [name, value] : constants) {
        lua_pushinteger(L, value);
        lua_setfield(L, -2, name);
    }
    lua_setglobal(L, "Quelt3DReplayEngine");
}

}
