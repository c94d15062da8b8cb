// Logging start-up and the allocation dump's notice.
#include "app/host/Logging.h"

#include "platform/consolelog/ConsoleLog.h"

#include <cstdio>

namespace pelisca {

// Both functions only emit one fixed line, to the console log or to standard output, and keep no
// state.
void InitLogging()
{
    platform::WriteConsoleLogLine("Pelisca starting up.");
}

void DumpLuaMallocs()
{
    std::fputs("To use Dump Lua Mallocs, you must #define ENABLE_DUMP_ALLOCATION_INFO.\n", stdout);
    std::fflush(stdout);
}

}
