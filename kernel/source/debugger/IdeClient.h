// The debugger's one request to the script IDE: its breakpoint list, fetched over HTTP from the
// IDE's port on the loopback interface.
#pragma once

#include <string>

namespace kernel::debugger {

// GET /remote_debugger/getBreakpoints?port=PORT: true with the body of a 200 answer, false with
// what went wrong.
bool fetchBreakpointList(int idePort, const std::string& debuggerPort, std::string& body, std::string& problem);

}
