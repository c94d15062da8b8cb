// The script tables of the statistics queries: frame statistics in their two forms and the session statistics.
#pragma once

#include "telemetry/database/SessionStatistics.h"

struct lua_State;

namespace telemetry {

class FrameStatistics;
class TelemetryDataBase;

enum class StatisticsTableForm {
    range,            // with start and every event
    rangeWithOther,   // the same with the other memory of each category (peak memory summary)
    aggregate,        // only events with a count, as {info, count}
};

// time, memory, gpu and cpu, events and, when the record's checks failed, invalidData.
void pushFrameStatisticsTable(lua_State* L, const FrameStatistics& record, StatisticsTableForm form);

// isDataValid and one array per row of node tables, each with the 1-based frame of its node.
void pushSessionStatisticsTable(lua_State* L, TelemetryDataBase& database, const SessionStatisticsRows& rows);

}
