// The debugger's request thread: a script thread of the "Debugger" universe running
// KrDebugBottleneck.lua, resumed once per HTTP request under the debugger's mutex.
#pragma once

#include <string>

struct ZtDebugger;

namespace kernel::debugger {

// Makes the thread (registry "debuggerThread") and runs the script up to its first yield, which
// must leave an empty stack.
void startRequestThread(ZtDebugger* debugger);
// The response text for one request: a script returning the answer table.
std::string answerRequest(ZtDebugger* debugger, const std::string& path, const std::string& query, const std::string* body);
// Resumes the thread with (nil, nil, "shutdown"): it lets every halted thread run and ends with
// an empty stack.
void shutdownRequestThread(ZtDebugger* debugger);

}
