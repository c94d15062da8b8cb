// Sampled time per script package over a frame range, weighted by the sampling interval in force.
#pragma once

#include "telemetry/database/GrowableArray.h"

#include <cstdint>
#include <ostream>

namespace telemetry {

class IFriendlyNameTranslator;
class NameRules;
class TelemetryDataBase;
struct Sample;

struct PackageEntry {
    int32_t count;
    uint64_t total;  // microseconds
};
static_assert(sizeof(PackageEntry) == 16, "package entries are 16 bytes");

class PackageStatistics {
public:
    static constexpr uint64_t noFurtherInterval = UINT64_MAX;

    explicit PackageStatistics(TelemetryDataBase& owner) : database(&owner) {}
    PackageStatistics(const PackageStatistics&) = default;
    PackageStatistics& operator=(const PackageStatistics&) = delete;

    void reset(TelemetryDataBase& owner);

    // Attributes every sample of [start, end). Package lookups read the database's friendly-name
    // cache, which the translator fills for names not translated yet (none: they count as package 0).
    void collect(uint64_t start, uint64_t end, NameRules& rules, IFriendlyNameTranslator* translator);
    // Moves the median-interval cursor on when time has reached its next record.
    void advanceMedian(uint64_t time);
    void addSample(uint32_t index, NameRules& rules, IFriendlyNameTranslator* translator);

    void writeText(std::ostream& out) const;

    // Indexed by the database's package index.
    GrowableArray<PackageEntry> packages{0, 50};
    TelemetryDataBase* database;
    uint32_t medianIndex = 0;
    uint32_t medianInterval = 0;
    uint64_t nextMedianTimeStamp = 0;  // 0 before first use

private:
    void count(uint32_t package);
};

}
