// The query trace category and the process-wide count of incorrect-data lines.
#include "telemetry/queries/QueryTrace.h"

#include "platform/debugtrace/DebugTrace.h"

#include <atomic>

namespace telemetry {

namespace {

// Sends query lines to one trace category and hands out a limited number of incorrect-data lines,
// counted across threads. A caller reserves a line first and writes it only on true.
platform::TraceCategory& queryTrace()
{
    // Never deleted, so tracing still works while static objects are being destroyed.
    static platform::TraceCategory* category = new platform::TraceCategory("telemetryCore.Query", 1);
    return *category;
}

std::atomic<uint32_t> incorrectDataLines{0};

}

bool isQueryTraceEnabled()
{
    return queryTrace().enabled();
}

void writeQueryTraceLine(std::string_view text)
{
    queryTrace().write(text);
}

bool reserveIncorrectDataLine()
{
    if (!isQueryTraceEnabled())
        return false;
    uint32_t written = incorrectDataLines.load();
    // A failed exchange reloads the count, so two threads at 99 cannot both pass.
    do {
        if (written >= incorrectDataLineLimit)
            return false;
    } while (!incorrectDataLines.compare_exchange_weak(written, written + 1));
    return true;
}

uint32_t incorrectDataLinesWritten()
{
    return incorrectDataLines.load();
}

}
