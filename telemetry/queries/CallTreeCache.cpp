// The call-tree cache kept in the database.
#include "telemetry/queries/CallTreeCache.h"

#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

// Adds up the memory of the trees kept so far and creates the cache on first use, giving the
// database the functions that delete and measure it along with the pointer.
uint64_t CallTreeCache::memoryUse() const
{
    uint64_t total = 0;
    for (const Entry& kept : entries_)
        if (kept.tree)
            total += kept.tree->memoryUse();
    return total;
}

CallTreeCache& callTreeCacheOf(TelemetryDataBase& database)
{
    if (!database.callTreeCache)
        database.callTreeCache.reset(
            new CallTreeCache, [](CallTreeCache* dropped) { delete dropped; },
            [](const CallTreeCache* kept) { return kept->memoryUse(); });
    return *database.callTreeCache.get();
}

}
