// Node tables of forest nodes: times, totals, flags, values and children.
#include "telemetry/queries/NodePushers.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/MetricForest.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/ScriptValues.h"

#include "kernel/Tessivar.h"

namespace telemetry {

namespace {

constexpr uint64_t smallChildTime = 500;

bool isPointKind(MetricKind kind)
{
    return !isSpanKind(kind);
}

void pushRectangle(lua_State* L, const StringPool& strings, const RectangleRecord& rectangle)
{
    lua_createtable(L, 0, 8);
    setTableIntField(L, "xmin", rectangle.xmin);
    setTableIntField(L, "xmax", rectangle.xmax);
    setTableIntField(L, "ymin", rectangle.ymin);
    setTableIntField(L, "ymax", rectangle.ymax);
    if (rectangle.nameId != 0)
        setTableStringField(L, "name", strings.getStringOrEmpty(rectangle.nameId));
    if (rectangle.symbolNameId != 0)
        setTableStringField(L, "symbolname", strings.getStringOrEmpty(rectangle.symbolNameId));
    if (rectangle.modified != 0)
        setTableUnsignedField(L, "modified", rectangle.modified);
    if (rectangle.id != 0)
        setTableUnsignedField(L, "id", rectangle.id);
}

// An array is stored as its length followed by its elements.
void pushUintArray(lua_State* L, const SegmentedArray<uint32_t, 10>& arrays, uint32_t index)
{
    const uint32_t length = index < arrays.size() ? arrays.at(index) : 0;
    if (length > arrays.size() - index - 1) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, int(length), 0);
    for (uint32_t i = 1; i <= length; ++i) {
        lua_pushnumber(L, lua_Number(arrays.at(index + i)));
        lua_rawseti(L, -2, int(i));
    }
}

template <typename Forest>
void pushValue(lua_State* L, Forest& forest, uint32_t index)
{
    const auto& node = forest.node(index);
    const uint32_t word = valueWord(node);
    const ValueCell cell = word != 0 && word < forest.valueCells.size() ? forest.valueCells.at(word) : ValueCell{};
    TelemetryDataBase& database = *forest.database;
    switch (kindOf(node)) {
    case MetricKind::Integer:
        lua_pushnumber(L, lua_Number(cell.read<int32_t>()));
        break;
    case MetricKind::Boolean:
        lua_pushboolean(L, cell.read<uint8_t>() != 0);
        break;
    case MetricKind::Double:
        lua_pushnumber(L, cell.read<double>());
        break;
    case MetricKind::String:
        lua_pushstring(L, database.strings.getStringOrEmpty(cell.read<uint32_t>()));
        break;
    case MetricKind::Rectangle:
        if (cell.read<uint32_t>() < database.rectangles.size())
            pushRectangle(L, database.strings, database.rectangles.at(cell.read<uint32_t>()));
        else
            lua_pushnil(L);
        break;
    case MetricKind::UintArray:
        pushUintArray(L, database.uintArrays, cell.read<uint32_t>());
        break;
    default:
        lua_pushnil(L);
        break;
    }
}

// Adds children (an array of the entries, or true) to the node table on top. The first child of
// a span with value is its value; `qualifies` picks the further children that get an entry and
// `pushChild` pushes one.
template <typename Forest, typename Qualifies, typename PushChild>
void addChildren(lua_State* L, Forest& forest, uint32_t index, bool recurse, Qualifies qualifies,
                 PushChild pushChild)
{
    const uint32_t first = firstChild(forest, index);
    if (first == 0)
        return;
    const int table = lua_gettop(L);
    if (recurse)
        lua_createtable(L, 10, 0);
    const bool firstIsValue = kindOf(forest.node(index)) == MetricKind::SpanWithValue;
    int entries = 0;
    findChild(forest, index, [&](uint32_t child) {
        if (child == first && firstIsValue) {
            pushValue(L, forest, child);
            lua_setfield(L, table, "value");
            return false;
        }
        if (!qualifies(child))
            return false;
        if (!recurse)
            return true;
        pushChild(child);
        lua_rawseti(L, -2, ++entries);
        return false;
    });
    if (recurse)
        lua_setfield(L, table, "children");
    else
        setTableBooleanField(L, "children", true);
}

void setNameField(lua_State* L, const StringPool& strings, uint32_t nameId)
{
    setTableStringField(L, "functionName", strings.getStringOrEmpty(nameId));
}

}

void pushAggregateNode(lua_State* L, uint32_t index, AggregateMetricForest& forest, bool recurse, bool all)
{
    luaL_checkstack(L, nodeTableStackSlots, "tree too deep for its node tables");
    const AggregateMetric& node = forest.node(index);
    lua_createtable(L, 0, 16);
    setTableUInt64Field(L, "timeStamp", node.timeStamp);
    if (isPointKind(kindOf(node))) {
        pushValue(L, forest, index);
        lua_setfield(L, -2, "value");
        for (const char* total : {"ownTime", "cumulativeTime", "count", "ownBytes", "ownAllocations",
                                  "cumulativeAllocations", "cumulativeBytes"})
            setTableIntField(L, total, -1);
    } else {
        setTableUInt64Field(L, "ownTime", node.ownTime);
        setTableUnsignedField(L, "count", node.count);
        setTableUInt64Field(L, "cumulativeTime", node.cumulativeTime);
        setTableUnsignedField(L, "ownAllocations", node.ownAllocations);
        setTableUnsignedField(L, "cumulativeAllocations", node.cumulativeAllocations);
        setTableUInt64Field(L, "ownBytes", node.ownBytes);
        setTableUInt64Field(L, "cumulativeBytes", node.cumulativeBytes);
        setTableBooleanField(L, "leftTruncated", node.leftTruncated);
        setTableBooleanField(L, "rightTruncated", node.rightTruncated);
        setTableBooleanField(L, "isZQFunction", node.isZQFunction);
        setTableBooleanField(L, "isZQObject", node.isZQObject);
        addChildren(
            L, forest, index, recurse,
            [&](uint32_t child) {
                const AggregateMetric& entry = forest.node(child);
                return all || isPointKind(kindOf(entry)) || entry.cumulativeTime >= smallChildTime;
            },
            [&](uint32_t child) { pushAggregateNode(L, child, forest, recurse, all); });
    }
    setTableUnsignedField(L, "parentId", node.parentId);
    setNameField(L, forest.database->strings, nameIdOf(node));
}

void pushMetricNode(lua_State* L, uint32_t index, MetricForest& forest, bool recurse)
{
    luaL_checkstack(L, nodeTableStackSlots, "tree too deep for its node tables");
    const Metric& node = forest.node(index);
    lua_createtable(L, 0, 5);
    setTableUInt64Field(L, "timeStamp", forest.getNodeStartTime(index, node));
    if (isPointKind(kindOf(node))) {
        pushValue(L, forest, index);
        lua_setfield(L, -2, "value");
        setTableIntField(L, "cumulativeTime", -1);
    } else {
        setTableUInt64Field(L, "cumulativeTime", decodeDuration(valueWord(node)));
        addChildren(
            L, forest, index, recurse, [](uint32_t) { return true; },
            [&](uint32_t child) { pushMetricNode(L, child, forest, recurse); });
    }
    setNameField(L, forest.database->strings, nameIdOf(node));
}

}
