// The statistics tables as the scripts receive them.
#include "telemetry/queries/StatisticsTables.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/FrameStatistics.h"
#include "telemetry/queries/NodePushers.h"
#include "telemetry/queries/ScriptValues.h"

#include "kernel/Tessivar.h"

#include <algorithm>

namespace telemetry {

namespace {

// Memory metrics count kibibytes.
constexpr uint64_t bytesPerUnit = 1024;

// Builds the nested Lua tables of the statistics queries. Each part (time, memory, gpu, cpu,
// events) is created on top of the stack, filled, and then stored by name in the table beneath it,
// which leaves the outer table on top for the next part. The form decides which fields are
// present. Reading past the end of a record's array gives a zero element, so arrays shorter than
// the category count are filled up.
template <typename Element>
Element elementAt(const GrowableArray<Element>& values, uint32_t index)
{
    return index < values.size() ? values.begin()[index] : Element{};
}

int tableSize(uint32_t count)
{
    // Lua takes the size hint as an int, and a larger count would turn negative in the cast.
    return int(std::min<uint32_t>(count, INT32_MAX));
}

// A negative value would read as a huge unsigned amount: it counts as none.
uint64_t memoryBytes(int32_t value)
{
    // Widened before multiplying: 4194304 units are 2^32 bytes, too many for 32 bits.
    return value < 0 ? 0 : uint64_t(value) * bytesPerUnit;
}

void setStringField(lua_State* L, const TelemetryDataBase& database, const char* name, uint32_t id)
{
    setTableStringField(L, name, database.strings.getStringOrEmpty(id));
}

template <typename Element, typename Convert>
void pushCategoryArray(lua_State* L, const GrowableArray<Element>& values, uint32_t count, Convert convert)
{
    // The table stays on the stack so that the caller can add named fields; the four reserved
    // places are what the gpu table uses.
    lua_createtable(L, tableSize(count), 4);
    // The length comes from the category store and not from the array: with three categories,
    // values {5, 7} arrive as {5, 7, 0}. Index i goes to i + 1, so scripts index by the category
    // number, which starts at 1.
    for (uint32_t i = 0; i < count; ++i) {
        pushUInt64(L, convert(elementAt(values, i)));
        lua_rawseti(L, -2, int(i + 1));
    }
}

uint64_t asIs(uint64_t value)
{
    return value;
}

void pushPackages(lua_State* L, const FrameStatistics& record)
{
    const TelemetryDataBase& database = *record.database;
    const GrowableArray<PackageEntry>& packages = record.packages.packages;
    lua_createtable(L, tableSize(packages.size()), 0);
    // Entry 0 is not handed out, so the script index equals the native package index.
    for (uint32_t i = 1; i < packages.size(); ++i) {
        const PackageEntry& entry = packages.begin()[i];
        lua_createtable(L, 0, 4);
        setStringField(L, database, "name", database.getPackage(i));
        setTableIntField(L, "count", entry.count);
        setTableUInt64Field(L, "duration", entry.total);
        // Id 0 means no parent, and the field is then absent rather than empty.
        if (const uint32_t parent = database.getParentPackage(i))
            setStringField(L, database, "parent", parent);
        lua_rawseti(L, -2, int(i));
    }
    lua_setfield(L, -2, "packages");
}

void pushTime(lua_State* L, const FrameStatistics& record, StatisticsTableForm form)
{
    pushCategoryArray(L, record.time, record.database->categoryStore.valueCount(), asIs);
    if (form != StatisticsTableForm::aggregate)
        setTableUInt64Field(L, "start", record.startTime);
    setTableUInt64Field(L, "total", record.totalTime);
    // Must run while the time table is on top, because packages becomes a field of that table.
    pushPackages(L, record);
    lua_setfield(L, -2, "time");
}

void pushMemory(lua_State* L, const FrameStatistics& record, StatisticsTableForm form)
{
    const uint32_t count = record.database->memoryStore.valueCount();
    pushCategoryArray(L, record.memory, count, memoryBytes);
    setTableUInt64Field(L, "total", uint64_t(record.totalMemory) * bytesPerUnit);
    setTableUInt64Field(L, "sum", uint64_t(record.sumMemory) * bytesPerUnit);
    // The second array is pushed above the memory array and becomes its field, with the same
    // category indices.
    if (form == StatisticsTableForm::rangeWithOther) {
        pushCategoryArray(L, record.otherSumMemory, count, memoryBytes);
        lua_setfield(L, -2, "other");
    }
    lua_setfield(L, -2, "memory");
}

void pushGPU(lua_State* L, const FrameStatistics& record)
{
    pushCategoryArray(L, record.gpuMemory, record.database->gpuStore.valueCount(), asIs);
    setTableUInt64Field(L, "total", record.totalGPUMemory);
    // The same figure goes out under both names, so the gpu table has total and sum like the
    // memory table.
    setTableUInt64Field(L, "sum", record.totalGPUMemory);
    setTableUnsignedField(L, "averageDrawCalls", record.averageNum3DDrawCalls);
    setTableUnsignedField(L, "peakDrawCalls", record.peakNum3DDrawCalls);
    lua_setfield(L, -2, "gpu");
}

void pushCPU(lua_State* L, const FrameStatistics& record)
{
    lua_createtable(L, 0, 2);
    setTableUnsignedField(L, "average", record.averageCPUUsage);
    setTableUnsignedField(L, "peak", record.peakCPUUsage);
    lua_setfield(L, -2, "cpu");
}

void pushEvents(lua_State* L, const FrameStatistics& record, StatisticsTableForm form)
{
    const TelemetryDataBase& database = *record.database;
    lua_createtable(L, tableSize(record.events.size()), 0);
    // Counted apart from the loop so that skipped events leave no holes: in the aggregate form,
    // counts 2, 0, 5 give entries 1 and 2.
    int entries = 0;
    for (const FrameEvent& event : record.events) {
        const bool aggregate = form == StatisticsTableForm::aggregate;
        if (aggregate && event.count <= 0)
            continue;
        lua_createtable(L, 0, 4);
        setTableIntField(L, "info", event.category);
        setTableIntField(L, "count", event.count);
        if (!aggregate) {
            setStringField(L, database, "name", event.nameId);
            // Id 0 means the event has no resource, and scripts then read nil.
            if (event.stringValueId != 0)
                setStringField(L, database, "resource", event.stringValueId);
        }
        lua_rawseti(L, -2, ++entries);
    }
    lua_setfield(L, -2, "events");
}

}

void pushFrameStatisticsTable(lua_State* L, const FrameStatistics& record, StatisticsTableForm form)
{
    // Room for the five parts and invalidData, which is set only on failure and otherwise reads as
    // nil.
    lua_createtable(L, 0, 6);
    if (record.invalidData)
        setTableBooleanField(L, "invalidData", true);
    pushTime(L, record, form);
    pushMemory(L, record, form);
    pushGPU(L, record);
    pushCPU(L, record);
    pushEvents(L, record, form);
}

void pushSessionStatisticsTable(lua_State* L, TelemetryDataBase& database, const SessionStatisticsRows& rows)
{
    MetricForest& forest = database.forest;
    // Narrowed in two steps, first to 32 bits and then to int, so that neither conversion can
    // wrap.
    lua_createtable(L, tableSize(uint32_t(std::min<size_t>(rows.size(), UINT32_MAX))), 1);
    setTableBooleanField(L, "isDataValid", forest.dataValid);
    int rowNumber = 0;
    for (const std::vector<uint32_t>& row : rows) {
        lua_createtable(L, tableSize(uint32_t(std::min<size_t>(row.size(), UINT32_MAX))), 0);
        int entries = 0;
        for (const uint32_t node : row) {
            // Leaves the node's table on top, where the frame number is added before the table is
            // stored in its row.
            pushMetricNode(L, node, forest, false);
            const int64_t frame = database.getFrameAtTime(forest.getNodeStartTime(node, forest.node(node)));
            // Native frames count from 0, so frame 0 is shown as 1.
            lua_pushnumber(L, lua_Number(frame + 1));
            lua_setfield(L, -2, "frameNumber");
            lua_rawseti(L, -2, ++entries);
        }
        // An empty row is stored too, which keeps the script's row numbers in step with the native
        // rows.
        lua_rawseti(L, -2, ++rowNumber);
    }
}

}
