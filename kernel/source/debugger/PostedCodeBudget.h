// A time budget for the script code that requests post to the debugger.
#pragma once

#include <lua.h>

namespace kernel::debugger {

// runWithinBudget(f): calls f without arguments on a script thread of its own, which an error
// "the code ran too long" ends once it has run past the budget; true and f's results, or false and
// the error.
int runWithinBudget_L(lua_State* state);

}
