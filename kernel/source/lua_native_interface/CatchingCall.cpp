// The caller of the catching protected call, from the kernel's record of it.
#include "kernel/source/lua_native_interface/CatchingCall.h"

#include "kernel/source/lua_native_interface/ExceptionBridge.h"

#include "lkernel.h"

int ZtExceptions_catchingCallerLevel(lua_State* state)
{
    const auto* call = static_cast<const kernel::ProtectedCallRecord*>(luai_catchingrecord(state));
    if (!call || call->callerDepth <= 0)
        return -1;
    return luai_calldepth(state) - call->callerDepth;
}
