// The functions of the TelemetryRun library, argument 1 the run id of each (see TelemetryRunGlue).
#pragma once

// Declares the C functions that TelemetryRunGlue.cpp lists in its registration table, which lets
// their bodies live apart from that table. Each has the signature Lua expects of a C function: it
// gets its arguments on the stack of the state and returns the number of results it pushed. A
// declaration alone does not make a function callable from a script; it also needs a row in the
// table. The runlibrary namespace keeps names such as doNothing apart from those used for the
// Telemetry library, and the forward declaration spares includers the Lua header.
struct lua_State;

namespace telemetry::runlibrary {

// Control and information.
int exit3DStandbyMode(lua_State* L);
int getFilteringInfo(lua_State* L);
int getFrameAtTime(lua_State* L);
int get3DStandbyModeInfo(lua_State* L);
int numberOfFrames(lua_State* L);
int queryTargetAppStatus(lua_State* L);
int closeRun(lua_State* L);
int stopRun(lua_State* L);
int isRunActive(lua_State* L);
int isTrivial(lua_State* L);
// Registered under two names, saveMetricTree and openMetricTree, so its script names differ from
// the C++ name.
int doNothing(lua_State* L);

// Statistics queries and their capture twins.
int queryFrameStatistics(lua_State* L);
int queryAggregateFrameStatistics(lua_State* L);
int querySessionStatistics(lua_State* L);
int captureFrameStatistics(lua_State* L);
int captureAggregateFrameStatistics(lua_State* L);
int captureSessionStatistics(lua_State* L);

// Tree queries and their capture twins.
int queryCallTreeForFrame(lua_State* L);
int querySamplesForFrame(lua_State* L);
int queryMemorySamplesForFrame(lua_State* L);
int queryRedrawnRegionsForFrame(lua_State* L);
int captureCallTreeForFrame(lua_State* L);
int captureSamplesForFrame(lua_State* L);
int captureMemorySamplesForFrame(lua_State* L);
int captureRedrawnRegionsForFrame(lua_State* L);

// Traces and searches.
int queryTracesForFrame(lua_State* L);
int getFirstAndLastFrameWith3dData(lua_State* L);
int findNextFrameContainingString(lua_State* L);
int findNextFrameContainingMetric(lua_State* L);
int findNextFrameWithMissingSamples(lua_State* L);

// Dumps.
int dumpMetricTree(lua_State* L);
int captureDatabase(lua_State* L);

// Metric names and classification rules.
int setMemoryMetrics(lua_State* L);
int set3DMetrics(lua_State* L);
int setCPUUsageMetric(lua_State* L);
int setCategoryTable(lua_State* L);
int setMemoryTable(lua_State* L);
int setEventTable(lua_State* L);
int setGPUTable(lua_State* L);
int setTreeFilterTable(lua_State* L);
int setRedrawnRegionsTable(lua_State* L);
int setSessionStatsTable(lua_State* L);
int setMetricSummaryTable(lua_State* L);

// Commands and capture.
int sendTargetCommand(lua_State* L);
int saveTelemetryFile(lua_State* L);
int isCaptureCut(lua_State* L);
int captureLoss(lua_State* L);
int enableWebkitSampler(lua_State* L);
int filePath(lua_State* L);
int isFileAt(lua_State* L);
int checkFileAt(lua_State* L);

// Friendly names.
int getNumFriendlyNamesToProcess(lua_State* L);
int processFriendlyNames(lua_State* L);

}
