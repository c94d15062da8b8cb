// Reading metric tables into builder calls: fields by name, nested tables walked, one metric per table.
#include "telemetry/queries/MetricTables.h"

#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/DoubleConversion.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptValues.h"

#include "kernel/Tessivar.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace telemetry {

namespace {

constexpr int32_t noRun = -1;
constexpr std::size_t maxTableDepth = 32;

// The end time of the last table read, for the next table's time delta; kept for the process.
double previousEndTime = 0;

// The order must match fieldNames, because readField turns the index of the name found into a
// Field.
enum class Field { name, value, endTime, span, startTime, valueType, xmax, xmin, ymax, ymin, rectName, symbolName,
                   modified, rectId, count };
constexpr std::array<const char*, size_t(Field::count)> fieldNames = {
    "name", "value", "endTime", "span", "startTime", "valueType", "xmax", "xmin", "ymax", "ymin", "rectName",
    "symbolName", "modified", "rectId"};

// The order must match valueTypeNames. count also stands for a type name that is not in the list,
// and a metric of that type is not added.
enum class ValueType { none, boolean, integer, text, rectangle, real, uintVector, count };
constexpr std::array<const char*, size_t(ValueType::count)> valueTypeNames = {
    "", "bool", "int", "char", "rect", "double", "uintVector"};

// Out-of-range numbers stop at the ends instead of wrapping: -5 gives 0 and 5000000000 gives
// 4294967295.
uint32_t toUInt32(double value)
{
    return uint32_t(std::clamp<int64_t>(NativeNolt::doubleToInt64(value), 0, UINT32_MAX));
}

// One metric table's fields, reset before each table.
struct MetricFields {
    uint32_t name = 0;
    ValueType valueType = ValueType::none;
    uint32_t text = 0;
    // The sign decides the kind of metric: buildRun adds a point below 0 and a span from 0 up, so
    // a span of length 0 is still a span.
    int64_t span = -1;  // none
    uint64_t delta = 0;
    double number = 0;
    bool flag = false;
    RectangleRecord rectangle{};
    double modified = 0;
    double rectId = 0;
    std::vector<uint32_t> uints;

    // The id and the modified flag arrive under keys of their own and are kept as plain numbers;
    // they join the rectangle only when the metric is added.
    RectangleRecord rectangleValue() const
    {
        RectangleRecord filled = rectangle;
        filled.id = toUInt32(rectId);
        filled.modified = modified != 0;
        return filled;
    }
};

// Flattens one metric table into a MetricFields. read() and readTable() call each other for nested
// tables, and all levels write to the same fields, so a field met again keeps the value read last,
// while vector elements are appended.
class MetricTableReader {
public:
    // The field and type names enter the run's pool with each reader, including those that no
    // table uses.
    MetricTableReader(lua_State* L, StringPool& strings) : L_(L), strings_(strings)
    {
        for (const char* name : fieldNames)
            internString(strings_, name);
        for (const char* name : valueTypeNames)
            internString(strings_, name);
    }

    // Reads the key at -2 and the value at -1 into the fields.
    void read(MetricFields& fields)
    {
        // A nested table is walked whatever its key is. The key's type is checked before it is
        // read as text, because lua_tostring would turn a number key into a string in place and
        // confuse lua_next.
        if (lua_istable(L_, -1))
            readTable(fields);
        else if (lua_type(L_, -2) == LUA_TSTRING)
            readField(fields);
        else if (lua_type(L_, -2) == LUA_TNUMBER && fields.valueType == ValueType::uintVector && lua_isnumber(L_, -1))
            fields.uints.push_back(toUInt32(lua_tonumber(L_, -1)));
    }

private:
    void readTable(MetricFields& fields)
    {
        const void* table = lua_topointer(L_, -1);
        // path_ holds only the tables open at this moment. A table reached twice side by side is
        // read twice; one reached from inside itself would recurse without end and raises an error
        // instead.
        if (std::find(path_.begin(), path_.end(), table) != path_.end())
            luaL_error(L_, "a metric table holds itself");
        // The metric table itself is the first of the 32, so it can have 31 levels below it.
        if (path_.size() == maxTableDepth)
            luaL_error(L_, "metric tables nested more than %d deep", int(maxTableDepth));
        // Each open level keeps a key and a value on the stack, so room is asked for at each
        // level.
        luaL_checkstack(L_, 3, "metric tables nested too deep");
        path_.push_back(table);
        lua_pushnil(L_);
        while (lua_next(L_, -2)) {
            read(fields);
            // Drops the value and leaves the key, from which lua_next goes on.
            lua_pop(L_, 1);
        }
        path_.pop_back();
    }

    void readField(MetricFields& fields)
    {
        const std::string_view key = lua_tostring(L_, -2);
        const auto found = std::find(fieldNames.begin(), fieldNames.end(), key);
        if (found == fieldNames.end())
            return;
        // Read ahead for the numeric fields. A value that is not a number gives 0, and
        // lua_tonumber leaves the stack slot unchanged, so the text fields can still read it.
        const double number = lua_tonumber(L_, -1);
        switch (Field(found - fieldNames.begin())) {
        case Field::name:
            fields.name = internValue();
            break;
        case Field::valueType:
            fields.valueType = valueType();
            break;
        case Field::value:
            if (fields.valueType == ValueType::boolean)
                fields.flag = lua_toboolean(L_, -1) != 0;
            else if (fields.valueType == ValueType::text)
                fields.text = internValue();
            else
                fields.number = number;
            break;
        case Field::span:
            fields.span = NativeNolt::doubleToInt64(number);
            break;
        case Field::endTime:
            // Times are relative to the table read before: end times 1000 and then 1250 give the
            // second table a delta of 250. A table without an end time has a delta of 0 and leaves
            // previousEndTime alone.
            fields.delta = uint64_t(NativeNolt::doubleToInt64(number - previousEndTime));
            previousEndTime = number;
            break;
        case Field::xmin:
            fields.rectangle.xmin = truncatedInt32(number);
            break;
        case Field::xmax:
            fields.rectangle.xmax = truncatedInt32(number);
            break;
        case Field::ymin:
            fields.rectangle.ymin = truncatedInt32(number);
            break;
        case Field::ymax:
            fields.rectangle.ymax = truncatedInt32(number);
            break;
        case Field::rectName:
            fields.rectangle.nameId = internValue();
            break;
        case Field::symbolName:
            fields.rectangle.symbolNameId = internValue();
            break;
        case Field::modified:
            fields.modified = number;
            break;
        case Field::rectId:
            fields.rectId = number;
            break;
        // A start time is accepted but not used; the builder gets the delta and the span.
        case Field::startTime:
        case Field::count:
            break;
        }
    }

    // The value at -1 interned; a value that is no text gives the empty text.
    uint32_t internValue()
    {
        size_t length = 0;
        // Numbers count as strings for lua_isstring, so 12 is interned as text. The conversion
        // changes the value's slot only, not the key that lua_next needs.
        const char* text = lua_isstring(L_, -1) ? lua_tolstring(L_, -1, &length) : "";
        return internString(strings_, std::string_view(text, length));
    }

    ValueType valueType()
    {
        const char* text = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "";
        const auto found = std::find(valueTypeNames.begin(), valueTypeNames.end(), std::string_view(text));
        internString(strings_, text);
        // An unknown type name gives count, not none, so the metric is dropped rather than added
        // as one without a value.
        return found == valueTypeNames.end() ? ValueType::count : ValueType(found - valueTypeNames.begin());
    }

    lua_State* L_;
    StringPool& strings_;
    std::vector<const void*> path_;  // the tables being read, outermost first
};

void addPointMetric(TelemetryDataBaseBuilder& builder, const MetricFields& fields)
{
    switch (fields.valueType) {
    case ValueType::none:
        // Only a point without a value passes its delta on; points with a value are added without
        // a time.
        return builder.addTime(fields.name, fields.delta);
    case ValueType::text:
        return builder.addStringValue(fields.name, fields.text);
    case ValueType::rectangle:
        return builder.addRectangleValue(fields.name, fields.rectangleValue());
    case ValueType::boolean:
        return builder.addBoolValue(fields.name, fields.flag);
    case ValueType::integer:
        return builder.addIntValue(fields.name, truncatedInt32(fields.number));
    case ValueType::real:
        return builder.addDoubleValue(fields.name, fields.number);
    case ValueType::uintVector:
        return builder.addUintArrayValue(fields.name, fields.uints.data(), uint32_t(fields.uints.size()));
    case ValueType::count:
        return;
    }
}

void addSpanMetric(TelemetryDataBaseBuilder& builder, const MetricFields& fields)
{
    // Not negative here, since buildRun sends only tables with a span of 0 or more.
    const uint64_t span = uint64_t(fields.span);
    switch (fields.valueType) {
    case ValueType::none:
        return builder.addSpan(fields.name, span, fields.delta);
    case ValueType::text:
        return builder.addSpanStringValue(fields.name, span, fields.delta, fields.text);
    case ValueType::rectangle:
        return builder.addSpanRectangleValue(fields.name, span, fields.delta, fields.rectangleValue());
    case ValueType::boolean:
        return builder.addSpanBoolValue(fields.name, span, fields.delta, fields.flag);
    case ValueType::integer:
        return builder.addSpanIntValue(fields.name, span, fields.delta, truncatedInt32(fields.number));
    case ValueType::real:
        return builder.addSpanDoubleValue(fields.name, span, fields.delta, fields.number);
    // A uint vector has no span form, so a table with both adds nothing.
    case ValueType::uintVector:
    case ValueType::count:
        return;
    }
}

// The builder attached to the run for as long as it feeds it.
class AttachedBuilder {
public:
    // The run points at this object's own member, which is why copying is ruled out: a copy's
    // destructor would detach the original's builder.
    explicit AttachedBuilder(Run& run) : run_(run), builder_(*run.database, false) { run_.builder = &builder_; }
    // Runs before builder_ is destroyed, so the run does not keep a pointer to a dead builder.
    ~AttachedBuilder() { run_.builder = nullptr; }
    AttachedBuilder(const AttachedBuilder&) = delete;
    AttachedBuilder& operator=(const AttachedBuilder&) = delete;

    TelemetryDataBaseBuilder& builder() { return builder_; }

private:
    Run& run_;
    TelemetryDataBaseBuilder builder_;
};

// Feeds every table of argument 1 to the run's builder, holding the run for the whole build so
// that no library call reached from inside it (a collector's finaliser) can close the run.
void buildRun(lua_State* L, uint32_t index)
{
    ScriptRunGuard guard(L, index, true);
    // addRun gave up its lock before this guard was taken, so the run can have been closed in
    // between.
    if (!guard.run())
        throw UnparsableTelemetryData("the run of the metric tables was closed");
    // Declared after the guard and so destroyed before it: the builder is detached while the run
    // is still held.
    AttachedBuilder attached(*guard.run());
    MetricTableReader reader(L, guard.run()->database->strings);
    luaL_checkstack(L, 3, "no room for the metric tables");
    lua_pushnil(L);
    // Argument 1 is named by its absolute index, which does not shift as keys and values are
    // pushed.
    while (lua_next(L, 1)) {
        MetricFields fields;
        reader.read(fields);
        if (fields.span < 0)
            addPointMetric(attached.builder(), fields);
        else
            addSpanMetric(attached.builder(), fields);
        lua_pop(L, 1);
    }
    // Reached only when all tables were read; if an exception ends the loop, the caller closes the
    // run instead.
    attached.builder().flushPending();
}

uint32_t addRun(lua_State* L)
{
    // The list is held only for this call and is released before buildRun takes its own guard.
    ScriptListGuard guard(L, true);
    return guard.list().addRun();
}

// Called from the handlers, when unwinding has already detached the builder and released
// buildRun's guard.
void closeFailedRun(uint32_t index)
{
    RunListGuard guard(true);
    guard.list().closeRun(index);
}

}

int32_t parseMetricGuarded(lua_State* L)
{
    // Checked before a run is added, so a wrong argument leaves no empty run in the list.
    luaL_checktype(L, 1, LUA_TTABLE);
    const uint32_t index = addRun(L);
    try {
        buildRun(L, index);
        return int32_t(index);
    } catch (const UnsupportedTelemetryVersion& failure) {
        closeFailedRun(index);
        postTelemetryEvent(noRun, "telemetryFileOpenVersionMismatch", failure.isTooOld());
    } catch (const UnparsableTelemetryData&) {
        closeFailedRun(index);
        postTelemetryEvent(noRun, "unparsableTelemetryData");
    } catch (...) {
        // Other failures go on to the caller, but the half-built run is closed first so that it
        // does not stay in the list.
        closeFailedRun(index);
        throw;
    }
    return noRun;
}

}
