// The forest of one run: spans, markers and values in time order, with the run's rules for span starts.
#include "telemetry/database/MetricForest.h"

#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

// A span starting before the latest time is moved to it, except on players that promise ordered times.
MetricForest::MetricForest(TelemetryDataBase& owner) : GenericMetricForest(owner, internString(owner.strings, ".enter"))
{
}

uint32_t MetricForest::openSpan(uint64_t time, uint32_t name, bool hasValue)
{
    if (time < lastTime) {
        if (isFunctionName(name)) {
            time = lastTime;
        } else if (outOfOrderTimesOK) {
            time = lastTime;
            reportOverlap(time, name);
        } else if (database->isPlayerVersionAtLeast(11, 6, 0, 0)) {
            throw UnparsableTelemetryData("span '" + std::string(nameText(name))
                                          + "' starts at " + std::to_string(time) + " before the latest time "
                                          + std::to_string(lastTime));
        } else {
            time = lastTime;
        }
    }
    return GenericMetricForest::openSpan(time, name, hasValue);
}

}
