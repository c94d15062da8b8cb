// The gate of bound function calls.
#include "qellua/ui/BoundFunction.h"

#include "qellua/ScriptCalls.h"

namespace qellua::ui {

bool CanCall(const BoundFunction& function, int values)
{
    return ScriptCallsAllowed(function.main) && lua_checkstack(function.main, values) != 0;
}

}
