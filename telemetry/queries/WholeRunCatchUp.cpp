// Bringing a run's whole-run sample tree up to date a block of frames at a time, the run's lock taken per block.
#include "telemetry/queries/WholeRunCatchUp.h"

#include "telemetry/database/FrameRangeAggregation.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

void catchUpWholeRunSamples(RunList& list, uint32_t id, int32_t lastFrame)
{
    for (;;) {
        RunGuard guard(id, false, list);
        if (!guard.run() || !extendWholeRunSampleCache(*guard.run()->database, lastFrame, catchUpBlockFrames))
            return;
    }
}

}
