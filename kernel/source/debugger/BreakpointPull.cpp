// The breakpoint pull from the IDE's port of the configuration.
#include "kernel/source/debugger/BreakpointPull.h"

#include "kernel/source/debugger/DebuggerConfiguration.h"
#include "kernel/source/debugger/DebuggerObject.h"
#include "kernel/source/debugger/DebuggerSwitches.h"
#include "kernel/source/debugger/IdeClient.h"

#include <string>

namespace kernel::debugger {

int pullBreakpointsFromOstrel(lua_State* L)
{
    // Checked first because the fetch below reads the listening ports through this pointer. A
    // universe without a debugger returns no values.
    const DebuggedUniverse* attachment = attachmentOf(L);
    if (!attachment || !pullBreakpointsOn())
        return 0;
    const std::optional<double> idePort = configurationNumber(L, "ZtDebugger", "idePort");
    if (!idePort)
        return 0;
    std::string text, problem;
    // The range test comes before the cast, which keeps the cast within int. A fraction such as
    // 8080.5 fails against 8080, and NaN fails every comparison, so both end as a problem.
    if (!(*idePort >= 1 && *idePort <= 65535 && *idePort == static_cast<int>(*idePort)))
        problem = "ZtDebugger.idePort is not a port";
    else if (fetchBreakpointList(static_cast<int>(*idePort), attachment->debugger->listeningPorts, text, problem)) {
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    }
    lua_pushnil(L);
    lua_pushlstring(L, problem.data(), problem.size());
    return 2;
}

}
