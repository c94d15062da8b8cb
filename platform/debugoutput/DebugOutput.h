// Debug-output channel for diagnostics meant for a developer, not for the console log.
#pragma once

#include <functional>
#include <string_view>

namespace platform {

using DebugOutputHandler = std::function<void(std::string_view line)>;

// Writes one line; standard error unless a handler is installed. Safe from any thread.
void writeDebugOutputLine(std::string_view line);

// Installs a handler for later lines (an empty one restores standard error); returns the previous.
DebugOutputHandler setDebugOutputHandler(DebugOutputHandler handler);

}
