// Loading the debugger's embedded scripts.
#include "kernel/source/debugger/DebugScripts.h"

#include "kernel/source/lua_native_interface/KernelResources.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"

#include <lauxlib.h>

#include <string>

namespace kernel::debugger {

void pushDebugScript(lua_State* L, const char* name)
{
    const KernelResource* script = findKernelResource(name);
    ZT_REQUIRE(script);
    const std::string chunkName = std::string(name) + ".lua";
    if (luaL_loadbuffer(L, script->data, script->size, chunkName.c_str()) != 0)
        lua_error(L);
}

}
