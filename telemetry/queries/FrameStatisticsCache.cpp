// Recycling of statistics records between queries of a run.
#include "telemetry/queries/FrameStatisticsCache.h"

#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

// Kinds 1 and 2 map to kept_[0] and kept_[1]; newRecord is tested first, so kind - 1 never becomes
// -1. A record made outside the slots belongs to the caller until release deletes it.
FrameStatistics* FrameStatisticsCache::acquire(uint64_t startTime, Kind kind)
{
    if (kind == newRecord || kept_[kind - 1].inUse)
        return new FrameStatistics(*database_, startTime);
    Kept& slot = kept_[kind - 1];
    if (slot.record)
        slot.record->reset(*database_, startTime);
    else
        slot.record = std::make_unique<FrameStatistics>(*database_, startTime);
    slot.inUse = true;
    return slot.record.get();
}

void FrameStatisticsCache::release(FrameStatistics* record)
{
    for (Kept& slot : kept_) {
        // An empty slot holds null too, so a null record must not match it.
        if (record == slot.record.get() && record) {
            slot.inUse = false;
            return;
        }
    }
    delete record;
}

NameRules& FrameStatisticsCache::rules()
{
    // Replacing the rules destroys the old object, so a reference from an earlier call must not be
    // kept across this one.
    if (!rules_ || !rules_->stillHolds())
        rules_ = std::make_unique<NameRules>(*database_);
    return *rules_;
}

FrameStatisticsCache& frameStatisticsCacheOf(TelemetryDataBase& database)
{
    if (!database.frameStatisticsCache)
        database.frameStatisticsCache.reset(new FrameStatisticsCache(database),
                                            [](FrameStatisticsCache* cache) { delete cache; });
    return *database.frameStatisticsCache.get();
}

}
