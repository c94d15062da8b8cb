// Statistics records computed with a translator on the script state, dropped before the record is handed out.
#include "telemetry/queries/ScriptStatistics.h"

#include "telemetry/queries/AggregateFrameStatistics.h"
#include "telemetry/queries/FrameStatisticsQuery.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"

namespace telemetry {

// Computes statistics records with a name translator that lives exactly as long as the call. Being
// a local, it is destroyed after the returned record has been built and before the caller
// continues, which is what frees the script stack in time. The computation only borrows the raw
// pointer.
FrameStatisticsRecord scriptFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last,
                                            ValueSummary memorySummary, ValueSummary gpuSummary, bool noPeakTracking)
{
    const std::unique_ptr<FriendlyNameTranslatorImpl> translator = FriendlyNameTranslatorImpl::create();
    return computeFrameStatistics(database, first, last, memorySummary, gpuSummary, noPeakTracking,
                                  translator.get());
}

FrameStatisticsRecord scriptAggregateFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last)
{
    // Has to stay a local here too: a translator that outlived the call would leave its results
    // under whatever the caller pushes next.
    const std::unique_ptr<FriendlyNameTranslatorImpl> translator = FriendlyNameTranslatorImpl::create();
    return computeAggregateFrameStatistics(database, first, last, translator.get());
}

}
