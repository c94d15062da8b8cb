// Node tables of forest nodes: times, totals, flags, values and children.
#include "telemetry/queries/NodePushers.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/MetricForest.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/ScriptValues.h"

#include "kernel/Tessivar.h"

#include <vector>

namespace telemetry {

namespace {

constexpr uint64_t smallChildTime = 500;

bool isPointKind(MetricKind kind)
{
    return !isSpanKind(kind);
}

void pushRectangle(lua_State* L, const StringPool& strings, const RectangleRecord& rectangle)
{
    // Eight fields at most: the four bounds and four that are left out when zero, which a script
    // reads as nil.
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
    // An index past the end counts as length 0 and gives an empty table.
    const uint32_t length = index < arrays.size() ? arrays.at(index) : 0;
    // The elements must fit behind the length. With 10 stored words and index 7, two remain, so a
    // length of 3 pushes nil instead of reading past the end.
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

// Pushes exactly one value for any kind, nil included, because callers follow with lua_setfield;
// setting nil leaves the field out of the table. The kind decides how the cell's bits are read;
// for strings, rectangles and arrays they are an index into the database's stores.
template <typename Forest>
void pushValue(lua_State* L, Forest& forest, uint32_t index)
{
    const auto& node = forest.node(index);
    const ValueCell cell = forest.valueOf(node);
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

void setNameField(lua_State* L, const StringPool& strings, uint32_t nameId)
{
    setTableStringField(L, "functionName", strings.getStringOrEmpty(nameId));
}

// Pushes the node table of `root` and, with recurse, those of its children as arrays under
// "children", walking the forest without native recursion: the tables of the open levels stay on
// the script stack, which is checked before each node. fields(index) pushes a node's table with
// its own fields; qualifies(child) picks the children beyond a value child that get an entry.
template <typename Forest, typename Fields, typename Qualifies>
void pushNodeTree(lua_State* L, Forest& forest, uint32_t root, bool recurse, Fields fields, Qualifies qualifies)
{
    // One open node. While it is the innermost level, its table and its unfinished child array are
    // the top pair on the script stack; entries is the last index filled in that array.
    struct Level {
        ChildCursor children;
        int entries;
    };
    std::vector<Level> levels;
    const int base = lua_gettop(L);
    // Pushes a node's table; true when its child array is left open above it.
    const auto open = [&](uint32_t index) {
        // The tables made so far go first, so that the error has room for its message.
        if (!lua_checkstack(L, nodeTableStackSlots)) {
            lua_settop(L, base);
            luaL_error(L, "tree too deep for its node tables");
        }
        // Must leave exactly one table on the stack, as the steps below address it at -2.
        fields(index);
        const auto& node = forest.node(index);
        // Value nodes get an empty cursor and so end without a children field.
        ChildCursor children = isSpanKind(kindOf(node)) ? ChildCursor::of(forest, index) : ChildCursor{};
        if (children.done())
            return false;
        // A span with value keeps its value in its first child; aggregated copies may have none.
        if (kindOf(node) == MetricKind::SpanWithValue && isPointKind(kindOf(forest.node(children.next)))) {
            // Taking the value child moves the cursor on, so it is not listed among the children
            // as well.
            pushValue(L, forest, children.take(forest));
            lua_setfield(L, -2, "value");
        }
        if (!recurse) {
            setTableBooleanField(L, "children", true);
            return false;
        }
        lua_createtable(L, 10, 0);
        levels.push_back({children, 0});
        return true;
    };
    // The result can be ignored: the root's table stays on the stack either way, and without an
    // open level the loop does not run.
    open(root);
    while (!levels.empty()) {
        Level& top = levels.back();
        // A finished array goes into its node's table, which is then on top and is appended to the
        // parent's array. The root has no parent level, so its table remains as the result.
        if (top.children.done()) {
            lua_setfield(L, -2, "children");
            levels.pop_back();
            if (!levels.empty())
                lua_rawseti(L, -2, ++levels.back().entries);
            continue;
        }
        // The cursor moves on before the test, so a rejected child is passed over with its whole
        // subtree and uses up no array index.
        const uint32_t child = top.children.take(forest);
        if (!qualifies(child))
            continue;
        // A child with an open level is stored only when that level closes. For children B, a
        // leaf, and C with a child D, B becomes entry 1, D entry 1 of C, and then C entry 2.
        // Opening may reallocate levels, so the level is fetched again instead of using top.
        if (!open(child))
            lua_rawseti(L, -2, ++levels.back().entries);
    }
}

}

void pushAggregateNode(lua_State* L, uint32_t index, AggregateMetricForest& forest, bool recurse, bool all)
{
    const StringPool& strings = forest.database->strings;
    const auto fields = [&](uint32_t at) {
        const AggregateMetric& node = forest.node(at);
        // A span with value can fill all 16 slots: 14 fields set here, then value and children
        // from pushNodeTree.
        lua_createtable(L, 0, 16);
        setTableUInt64Field(L, "timeStamp", node.timeStamp);
        if (isPointKind(kindOf(node))) {
            pushValue(L, forest, at);
            lua_setfield(L, -2, "value");
            // Value nodes have no times or totals; -1 tells them from a span's measured 0.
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
        }
        setTableUnsignedField(L, "parentId", node.parentId);
        setNameField(L, strings, nameIdOf(node));
    };
    const auto qualifies = [&](uint32_t child) {
        const AggregateMetric& entry = forest.node(child);
        // At 499 a span child is dropped with its subtree, at 500 it stays. The requested root is
        // not tested.
        return all || isPointKind(kindOf(entry)) || entry.cumulativeTime >= smallChildTime;
    };
    pushNodeTree(L, forest, index, recurse, fields, qualifies);
}

void pushMetricNode(lua_State* L, uint32_t index, MetricForest& forest, bool recurse)
{
    const StringPool& strings = forest.database->strings;
    const auto fields = [&](uint32_t at) {
        const Metric& node = forest.node(at);
        // Up to five fields: three set here for a span, plus value and children from pushNodeTree.
        lua_createtable(L, 0, 5);
        setTableUInt64Field(L, "timeStamp", forest.getNodeStartTime(at, node));
        if (isPointKind(kindOf(node))) {
            pushValue(L, forest, at);
            lua_setfield(L, -2, "value");
            setTableIntField(L, "cumulativeTime", -1);
        } else {
            // A span's duration is stored encoded in its value word.
            setTableUInt64Field(L, "cumulativeTime", decodeDuration(valueWord(node)));
        }
        setNameField(L, strings, nameIdOf(node));
    };
    pushNodeTree(L, forest, index, recurse, fields, [](uint32_t) { return true; });
}

}
