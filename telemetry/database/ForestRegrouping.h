// Bottom-up views of an aggregated tree: grouped by function name, or by allocation site.
#pragma once

#include "telemetry/database/AggregateMetricForest.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace telemetry {

// The working state of one regrouping.
struct RegroupScratch {
    std::unordered_map<uint32_t, uint32_t> groups = std::unordered_map<uint32_t, uint32_t>(11);  // name -> node
    std::vector<uint32_t> path;  // source nodes from the root's child down to the visited node's parent
    std::unordered_map<uint32_t, uint32_t> namesOnPath;              // name -> occurrences on the path
};

// One node per name under a copy of the root, with the name's totals over the whole tree; with
// withCallers, each group holds the chains of its callers. ownOnly sets cumulative values to own ones.
std::unique_ptr<AggregateMetricForest> mergeForestByName(RegroupScratch& scratch, TelemetryDataBase& database,
                                                         AggregateMetricForest& forest, bool withCallers,
                                                         bool ownOnly);

class AggregateForestBuilder {
public:
    // One node per allocation site (a function, or for allocated objects the function that made
    // them), holding the objects it allocated and the chains of its callers.
    static std::unique_ptr<AggregateMetricForest> build(RegroupScratch& scratch, TelemetryDataBase& database,
                                                        AggregateMetricForest& forest, uint32_t objectsNameId,
                                                        uint32_t functionsNameId);
};

}
