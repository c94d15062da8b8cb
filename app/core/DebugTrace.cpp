// The "Pelisca" trace category and its switch in the environment.
#include "app/core/DebugTrace.h"

#include "platform/debugtrace/DebugTrace.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace pelisca {

// Sets trace levels from the comma-separated entries of an environment variable, and writes the
// program's own lines through one category, made at the first Trace call.
void EnableTraceFromEnvironment()
{
    const char* setting = std::getenv("PELISCA_TRACE");
    std::istringstream entries(setting ? setting : "");
    for (std::string entry; std::getline(entries, entry, ',');) {
        // The last colon divides the entry, so "a:b:2" sets "a:b" to 2. An entry without a name is
        // skipped, as is "x:" or "x:no", whose level reads as 0.
        const size_t colon = entry.rfind(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        const int level = std::atoi(entry.c_str() + colon + 1);
        if (level > 0)
            platform::setTraceLevel(entry.substr(0, colon), level);
    }
}

void Trace(std::string_view text)
{
    static platform::TraceCategory category("Pelisca", 1);
    if (category.enabled())
        category.write(text);
}

}
