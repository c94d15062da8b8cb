// The tree queries telemetry-dump prints instead of the database dump.
#pragma once

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/FrameRangeAggregation.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

namespace telemetry {

struct DumpQuery {
    enum class Kind { samples, samplesInverted, samplesCallers, memory };
    Kind kind = Kind::samples;
    AllocationMode mode = AllocationMode::allocations;
    int32_t firstFrame = 0;  // 0-based
    int32_t lastFrame = 0;
};

namespace dumpquery {

// A frame numbered from 1 as a 0-based frame; numbers beyond the range name no frame.
inline std::optional<int32_t> frameNumber(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (*text == '\0' || *end != '\0')
        return std::nullopt;
    if (errno != 0 || value > std::numeric_limits<int32_t>::max() || value <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value - 1);
}

inline std::optional<AllocationMode> memoryMode(std::string_view text)
{
    if (text == "allocations")
        return AllocationMode::allocations;
    if (text == "live")
        return AllocationMode::liveObjects;
    if (text == "deallocations")
        return AllocationMode::deallocations;
    return std::nullopt;
}

}

// Reads a query option from the count arguments at args: the number of arguments it takes, 0 when
// args[0] is no query option, -1 when its arguments are missing or wrong.
inline int parseDumpQuery(char** args, int count, DumpQuery& query)
{
    const std::string_view option = count > 0 ? args[0] : "";
    int taken = 3;
    if (option == "--samples") {
        query.kind = DumpQuery::Kind::samples;
    } else if (option == "--samples-inverted") {
        query.kind = DumpQuery::Kind::samplesInverted;
    } else if (option == "--samples-callers") {
        query.kind = DumpQuery::Kind::samplesCallers;
    } else if (option == "--memory") {
        query.kind = DumpQuery::Kind::memory;
        if (count < 2)
            return -1;
        const std::optional<AllocationMode> mode = dumpquery::memoryMode(args[1]);
        if (!mode)
            return -1;
        query.mode = *mode;
        ++args;
        --count;
        taken = 4;
    } else {
        return 0;
    }
    if (count < 3)
        return -1;
    const std::optional<int32_t> first = dumpquery::frameNumber(args[1]);
    const std::optional<int32_t> last = dumpquery::frameNumber(args[2]);
    if (!first || !last)
        return -1;
    query.firstFrame = *first;
    query.lastFrame = *last;
    return taken;
}

// Writes the query's tree; a frame range the run does not hold gives an empty forest.
inline void printDumpQuery(TelemetryDataBase& database, const DumpQuery& query, std::ostream& out)
{
    using Kind = DumpQuery::Kind;
    AggregationContext context(database);
    AggregationRequest request;
    request.firstFrame = query.firstFrame;
    request.lastFrame = query.lastFrame;
    const bool memory = query.kind == Kind::memory;
    const bool inverted = query.kind == Kind::samplesInverted || query.kind == Kind::samplesCallers;
    const bool withCallers = memory || query.kind == Kind::samplesCallers;
    std::unique_ptr<AggregateMetricForest> forest =
        aggregateSamplesForFrames(context, database, request, inverted, withCallers, memory, false, query.mode);
    if (!forest)
        forest = std::make_unique<AggregateMetricForest>(database);
    forest->dump(out, "\n", true, true);
}

}
