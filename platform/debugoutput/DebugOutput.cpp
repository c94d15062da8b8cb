// Debug output on Linux: standard error, or the installed handler.
#include "platform/debugoutput/DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

// Lines from all threads pass through one mutex that also guards the handler, so a line goes
// wholly to the old handler or the new one. With no handler set, the line and a newline go to
// standard error.
struct DebugOutput {
    std::mutex mutex;
    DebugOutputHandler handler;
};

DebugOutput& debugOutput()
{
    static DebugOutput* output = new DebugOutput;  // outlives every thread that writes
    return *output;
}

}

void writeDebugOutputLine(std::string_view line)
{
    DebugOutput& output = debugOutput();
    std::lock_guard<std::mutex> lock(output.mutex);
    if (output.handler) {
        // The handler runs under the lock, so it must not write a line or install a handler
        // itself.
        output.handler(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

DebugOutputHandler setDebugOutputHandler(DebugOutputHandler handler)
{
    DebugOutput& output = debugOutput();
    std::lock_guard<std::mutex> lock(output.mutex);
    // The swap leaves the previous handler in the parameter, which is then returned.
    std::swap(output.handler, handler);
    return handler;
}

}
