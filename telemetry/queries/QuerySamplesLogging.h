// The process-wide switch that also exports every sampler tree a query returns as CSV.
#pragma once

namespace telemetry {

void enableQuerySamplesLogging();
void disableQuerySamplesLogging();
bool isQuerySamplesLoggingEnabled();

}
