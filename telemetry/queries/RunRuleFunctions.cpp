// TelemetryRun's metric-name and classification-rule functions: what the database counts under each column.
#include "telemetry/decoding/MetricRuleReader.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/TelemetryRunFunctions.h"

#include "kernel/Tessivar.h"

namespace telemetry::runlibrary {

namespace {

// Lets scripts replace the metric names and classification rules held by one run's database. Each
// setter enters through withRun with `exclusive` set, since it changes the database. The
// metric-name setters pass their strings straight on, while the table setters share one template
// that differs only in the store it fills. None of them returns a value to the script.
constexpr bool exclusive = true;

// The rule array becomes argument 1 once the run id is taken off the stack.
template <MetricRuleTable TelemetryDataBase::*Store>
int setRuleTable(lua_State* L)
{
    return withRun(L, exclusive, [L](Run& run) {
        // readMetricRules is given no stack index, so the array has to stand at a fixed position;
        // this removal moves it from 2 to 1.
        lua_remove(L, 1);
        readMetricRules(L, (*run.database).*Store);
        return 0;
    });
}

}

int setMemoryMetrics(lua_State* L)
{
    return withRun(L, exclusive, [L](Run& run) {
        // lua_tostring raises no script error: an argument that is neither a string nor a number
        // arrives as a null pointer.
        run.database->setMemoryMetrics(lua_tostring(L, 2), lua_tostring(L, 3));
        return 0;
    });
}

int set3DMetrics(lua_State* L)
{
    return withRun(L, exclusive, [L](Run& run) {
        run.database->set3DMetrics(lua_tostring(L, 2), lua_tostring(L, 3));
        return 0;
    });
}

int setCPUUsageMetric(lua_State* L)
{
    return withRun(L, exclusive, [L](Run& run) {
        run.database->setCPUUsageMetric(lua_tostring(L, 2));
        return 0;
    });
}

int setCategoryTable(lua_State* L)
{
    return setRuleTable<&TelemetryDataBase::categoryStore>(L);
}

int setMemoryTable(lua_State* L)
{
    return setRuleTable<&TelemetryDataBase::memoryStore>(L);
}

int setEventTable(lua_State* L)
{
    return setRuleTable<&TelemetryDataBase::eventStore>(L);
}

int setGPUTable(lua_State* L)
{
    return setRuleTable<&TelemetryDataBase::gpuStore>(L);
}

int setTreeFilterTable(lua_State* L)
{
    return setRuleTable<&TelemetryDataBase::treeFilterStore>(L);
}

int setRedrawnRegionsTable(lua_State* L)
{
    return setRuleTable<&TelemetryDataBase::redrawnRegionsStore>(L);
}

int setSessionStatsTable(lua_State* L)
{
    return setRuleTable<&TelemetryDataBase::sessionStatisticsStore>(L);
}

int setMetricSummaryTable(lua_State* L)
{
    return setRuleTable<&TelemetryDataBase::metricSummaryStore>(L);
}

}
