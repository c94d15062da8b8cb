// The run's two recyclable statistics records and rule answers, and the handle that hands a record back to them.
#pragma once

#include "telemetry/queries/FrameStatistics.h"
#include "telemetry/queries/NameRules.h"

#include <cstdint>
#include <memory>

namespace telemetry {

class TelemetryDataBase;

class FrameStatisticsCache {
public:
    // Record 1 serves single ranges, record 2 aggregates; a new record is made for `newRecord`
    // and whenever the record of a kind is in use.
    enum Kind { newRecord = 0, rangeRecord = 1, aggregateRecord = 2 };

    explicit FrameStatisticsCache(TelemetryDataBase& database) : database_(&database) {}
    FrameStatisticsCache(const FrameStatisticsCache&) = delete;
    FrameStatisticsCache& operator=(const FrameStatisticsCache&) = delete;

    FrameStatistics* acquire(uint64_t startTime, Kind kind);
    // A kept record becomes free again, keeping its contents until the next acquire; any other is deleted.
    void release(FrameStatistics* record);
    // The rule answers the run's statistics queries learnt, kept while the rules stay as they were.
    NameRules& rules();

private:
    struct Kept {
        std::unique_ptr<FrameStatistics> record;
        bool inUse = false;
    };

    TelemetryDataBase* database_;
    Kept kept_[2];
    std::unique_ptr<NameRules> rules_;
};

// The database's cache, made on first use.
FrameStatisticsCache& frameStatisticsCacheOf(TelemetryDataBase& database);

// A record from the frame-statistics computations; releasing it hands it back to the run's cache.
struct ReleaseToCache {
    FrameStatisticsCache* cache;
    void operator()(FrameStatistics* record) const { cache->release(record); }
};
using FrameStatisticsRecord = std::unique_ptr<FrameStatistics, ReleaseToCache>;

}
