// The forest of one run: spans, markers and values in time order, with the run's rules for span starts.
#include "telemetry/database/MetricForest.h"

#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

MetricForest::MetricForest(TelemetryDataBase& owner) : GenericMetricForest(owner, internString(owner.strings, ".enter"))
{
}

// A span starting before the latest time is moved to it, except on players that promise ordered times.
uint64_t MetricForest::startBeforeLatestTime(uint64_t time, uint32_t name)
{
    if (isFunctionName(name))
        return lastTime;
    if (outOfOrderTimesOK) {
        reportOverlap(lastTime, name);
        return lastTime;
    }
    if (database->isPlayerVersionAtLeast(11, 6, 0, 0))
        throw UnparsableTelemetryData("span '" + std::string(nameText(name)) + "' starts at " + std::to_string(time)
                                      + " before the latest time " + std::to_string(lastTime));
    return lastTime;
}

}
