// Throw interception: the debugger's handlers in front of a debugged universe's own, which log
// each thrown error and halt the thread on it.
#pragma once

struct ZtLuaUniverse;

namespace kernel::debugger {

struct DebuggedUniverse;

void wrapExceptionHandlers(ZtLuaUniverse* universe, DebuggedUniverse* attachment);
void restoreExceptionHandlers(ZtLuaUniverse* universe, DebuggedUniverse* attachment);

}
