// The query-samples logging switch: written by the scripts, read by the sample queries.
#include "telemetry/queries/QuerySamplesLogging.h"

#include <atomic>

namespace telemetry {

namespace {

std::atomic<bool> querySamplesLogging{false};

}

void enableQuerySamplesLogging()
{
    querySamplesLogging.store(true, std::memory_order_relaxed);
}

void disableQuerySamplesLogging()
{
    querySamplesLogging.store(false, std::memory_order_relaxed);
}

bool isQuerySamplesLoggingEnabled()
{
    return querySamplesLogging.load(std::memory_order_relaxed);
}

}
