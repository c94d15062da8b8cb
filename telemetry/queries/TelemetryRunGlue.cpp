// The TelemetryRun library's registration table, in the order the scripts' library table keeps.
#include "telemetry/queries/TelemetryRunGlue.h"

#include "telemetry/queries/TelemetryRunFunctions.h"

#include "kernel/Tessivar.h"

namespace telemetry {

namespace {

using namespace runlibrary;

// Each row pairs the name a script uses with a function from the runlibrary namespace, found
// unqualified through the using directive above. Scripts look functions up by name, so the order
// of the rows does not change which one is called. saveMetricTree and openMetricTree share
// doNothing and stay callable that way. The null pair ends the table for luaL_register, so a row
// added after it would never be registered.
const luaL_Reg functions[] = {
    {"exit3DStandbyMode", exit3DStandbyMode},
    {"queryFrameStatistics", queryFrameStatistics},
    {"queryAggregateFrameStatistics", queryAggregateFrameStatistics},
    {"querySessionStatistics", querySessionStatistics},
    {"queryCallTreeForFrame", queryCallTreeForFrame},
    {"querySamplesForFrame", querySamplesForFrame},
    {"queryMemorySamplesForFrame", queryMemorySamplesForFrame},
    {"queryRedrawnRegionsForFrame", queryRedrawnRegionsForFrame},
    {"queryTracesForFrame", queryTracesForFrame},
    {"getFilteringInfo", getFilteringInfo},
    {"getFrameAtTime", getFrameAtTime},
    {"getFirstAndLastFrameWith3dData", getFirstAndLastFrameWith3dData},
    {"get3DStandbyModeInfo", get3DStandbyModeInfo},
    {"findNextFrameContainingString", findNextFrameContainingString},
    {"findNextFrameContainingMetric", findNextFrameContainingMetric},
    {"findNextFrameWithMissingSamples", findNextFrameWithMissingSamples},
    {"numberOfFrames", numberOfFrames},
    {"queryTargetAppStatus", queryTargetAppStatus},
    {"closeRun", closeRun},
    {"stopRun", stopRun},
    {"isRunActive", isRunActive},
    {"dumpMetricTree", dumpMetricTree},
    {"captureDatabase", captureDatabase},
    {"captureFrameStatistics", captureFrameStatistics},
    {"captureSamplesForFrame", captureSamplesForFrame},
    {"captureMemorySamplesForFrame", captureMemorySamplesForFrame},
    {"captureCallTreeForFrame", captureCallTreeForFrame},
    {"captureAggregateFrameStatistics", captureAggregateFrameStatistics},
    {"captureRedrawnRegionsForFrame", captureRedrawnRegionsForFrame},
    {"captureSessionStatistics", captureSessionStatistics},
    {"saveMetricTree", doNothing},
    {"openMetricTree", doNothing},
    {"setMemoryMetrics", setMemoryMetrics},
    {"set3DMetrics", set3DMetrics},
    {"setCPUUsageMetric", setCPUUsageMetric},
    {"setCategoryTable", setCategoryTable},
    {"setMemoryTable", setMemoryTable},
    {"setEventTable", setEventTable},
    {"setGPUTable", setGPUTable},
    {"setTreeFilterTable", setTreeFilterTable},
    {"setRedrawnRegionsTable", setRedrawnRegionsTable},
    {"setSessionStatsTable", setSessionStatsTable},
    {"setMetricSummaryTable", setMetricSummaryTable},
    {"sendTargetCommand", sendTargetCommand},
    {"saveTelemetryFile", saveTelemetryFile},
    {"isCaptureCut", isCaptureCut},
    {"captureLoss", captureLoss},
    {"enableWebkitSampler", enableWebkitSampler},
    {"filePath", filePath},
    {"isFileAt", isFileAt},
    {"checkFileAt", checkFileAt},
    {"isTrivial", isTrivial},
    {"getNumFriendlyNamesToProcess", getNumFriendlyNamesToProcess},
    {"processFriendlyNames", processFriendlyNames},
    {nullptr, nullptr},
};

}

// Only registers functions and keeps no state of its own; the state for notifications and the pump
// handlers are set by openTelemetryModule.
void openTelemetryRunLibrary(lua_State* L)
{
    // Fills the global table of this name, creating it if there is none yet. The functions are
    // registered without upvalues, so they have to find their run through their arguments.
    luaL_register(L, "TelemetryRun", functions);
    // The library table is still on the stack after the registration and is dropped here, so the
    // caller's stack is unchanged.
    lua_pop(L, 1);
}

}
