// The prototype set of a universe and breakpoints set through it.
#include "kernel/source/debugger/ProtoSet.h"

#include "kernel/source/debugger/KrDebugger.h"
#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/UniverseRecord.h"

#include <new>
#include <unordered_set>

namespace kernel::debugger {

namespace {

using ProtoSet = std::unordered_set<void*>;

// Null when the state has no universe or its universe has no set; the callers then do nothing.
ProtoSet* protosOf(lua_State* L)
{
    const ZtLuaUniverse* universe = universeOf(L);
    return universe ? static_cast<ProtoSet*>(universe->protos) : nullptr;
}

}

// Keeps the set equal to the live prototypes. It stores bare addresses and owns none of them, so a
// deleted prototype must be erased before a breakpoint walk could hand its address to Lua.
void newOrDeletedProtoHook(lua_State* L, void* vproto, int isNew)
{
    ProtoSet* protoSet = protosOf(L);
    if (!protoSet)
        return;
    try {
        if (isNew)
            protoSet->insert(vproto);
        else if (protoSet->erase(vproto) != 1)
            ZtLua_alwaysLogString(
                checkText("Assertion failed: ", "1 == protoSet->erase( vproto )", __FILE__, __LINE__).c_str());
    } catch (...) {
        // The insertion can run out of memory, and no exception may pass into the Lua core that
        // called the hook. A prototype missed here gets no breakpoints.
        ZtLua_alwaysLogString("A function prototype could not be recorded for the debugger.");
    }
}

}

void* ZtLuaInternalProtos_newProtos(void)
{
    return new (std::nothrow) kernel::debugger::ProtoSet;
}

void ZtLuaInternalProtos_deleteProtos(void* protos)
{
    // Frees the set only, not the prototypes it lists.
    delete static_cast<kernel::debugger::ProtoSet*>(protos);
}

int ZtLua_addBreakpointToProtos(lua_State* L, const char* chunkName, int line, int set, lua_Hook hook)
{
    const kernel::debugger::ProtoSet* protoSet = kernel::debugger::protosOf(L);
    if (!protoSet || !chunkName)
        return 0;
    int changed = 0;
    // Neither call may create or free a prototype, since the hook would then change the set during
    // this walk.
    for (void* proto : *protoSet) {
        if (set ? lua_setprotohalt(L, proto, chunkName, line, hook) != 0 : lua_clearprotohalt(L, proto, chunkName, line) != 0)
            ++changed;
    }
    return changed;
}
