// Reading metric rules from a script array: raw field access only, so no script code runs.
#include "telemetry/decoding/MetricRuleReader.h"

#include <lua.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace telemetry {

namespace {

// An absolute index, so it still names the array while entries and fields are pushed above it.
constexpr int rulesIndex = 1;

// Pushes entry[field], or nil when the entry is not a table; `entry` is an absolute index.
void pushField(lua_State* state, int entry, const char* field)
{
    // The nil stands in for the missing field, so exactly one value is pushed on both paths and
    // callers can pop one without asking which was taken.
    if (!lua_istable(state, entry)) {
        lua_pushnil(state);
        return;
    }
    lua_pushstring(state, field);
    // Replaces the key on the stack with the field's value and runs no metamethod.
    lua_rawget(state, entry);
}

bool hasPrefix(lua_State* state, int entry)
{
    pushField(state, entry, "prefix");
    // The type is taken before the pop, since the value is no longer on the stack afterwards.
    const int type = lua_type(state, -1);
    lua_pop(state, 1);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

int32_t toInteger(lua_Number number)
{
    // Tested before the cast, because casting a double outside the int32_t range is undefined. The
    // upper bound is 2147483648, which a double holds exactly: 2147483647.5 passes and is cut to
    // 2147483647, while 2147483648 gives -1.
    if (!std::isfinite(number) || number < std::numeric_limits<int32_t>::min()
        || number >= double(std::numeric_limits<int32_t>::max()) + 1)
        return -1;
    return static_cast<int32_t>(number);
}

int32_t readNumberField(lua_State* state, int entry, const char* field, StringPool& strings)
{
    pushField(state, entry, field);
    int32_t result = -1;
    // The actual type decides, not whether the value could be converted: the text "12" is interned
    // as a string and does not become the number 12.
    if (lua_type(state, -1) == LUA_TNUMBER) {
        result = toInteger(lua_tonumber(state, -1));
    } else if (lua_type(state, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        // Interned before the pop, as Lua guarantees the text only while the value is on the
        // stack.
        result = static_cast<int32_t>(internString(strings, std::string_view(text, length)));
    }
    lua_pop(state, 1);
    return result;
}

bool isExact(lua_State* state, int entry)
{
    pushField(state, entry, "match");
    size_t length = 0;
    const char* text = lua_type(state, -1) == LUA_TSTRING ? lua_tolstring(state, -1, &length) : nullptr;
    // The length takes part in the comparison, so "exact" followed by a zero byte and more text is
    // no match.
    const bool exact = text && std::string_view(text, length) == "exact";
    lua_pop(state, 1);
    return exact;
}

bool isIgnored(lua_State* state, int entry)
{
    pushField(state, entry, "ignore");
    // Even an explicit false counts as ignored; only an absent field does not.
    const bool ignored = !lua_isnil(state, -1);
    lua_pop(state, 1);
    return ignored;
}

// A first pass that adds nothing, so that a list that is too long is refused before any rule
// enters the table.
uint32_t countRules(lua_State* state, uint32_t entries)
{
    uint32_t rules = 0;
    for (uint32_t i = 1; i <= entries; ++i) {
        lua_rawgeti(state, rulesIndex, static_cast<int>(i));
        // The top index is passed as a positive number, because -1 would name another value once
        // pushField has pushed something.
        rules += hasPrefix(state, lua_gettop(state)) ? 1 : 0;
        lua_pop(state, 1);
    }
    return rules;
}

void readEntry(lua_State* state, int entry, MetricRuleTable& table, StringPool& strings)
{
    // Braced initialisers run left to right, so texts are interned in the order value,
    // parentValue, auxValue.
    const MetricRuleResult result{readNumberField(state, entry, "value", strings),
                                  readNumberField(state, entry, "parentValue", strings),
                                  readNumberField(state, entry, "auxValue", strings)};
    // Done before the prefix test, so an entry without a prefix still counts towards the range.
    table.widenValueRange(result.value);
    table.widenValueRange(result.parentValue);
    table.widenValueRange(result.auxValue);
    if (!hasPrefix(state, entry))
        return;
    pushField(state, entry, "prefix");
    size_t length = 0;
    const char* prefix = lua_tolstring(state, -1, &length);
    // The prefix stays on the stack during this call so its text remains valid; isExact and
    // isIgnored push and pop above it. A number was turned into text in the stack copy, not in the
    // script's table.
    table.addRule(std::string_view(prefix, length), isExact(state, entry), isIgnored(state, entry), result);
    lua_pop(state, 1);
}

}

void readMetricRules(lua_State* state, MetricRuleTable& table)
{
    table.clear();
    if (lua_gettop(state) < rulesIndex || !lua_istable(state, rulesIndex)) {
        lua_settop(state, 0);
        return;
    }
    // Drops further arguments, leaving the array as the only value on the stack.
    lua_settop(state, rulesIndex);

    const auto entries = static_cast<uint32_t>(lua_objlen(state, rulesIndex));
    const uint32_t rules = countRules(state, entries);
    if (rules > MetricRuleTable::maxRules) {
        lua_settop(state, 0);
        throw std::length_error("a metric rule table holds at most 32767 rules, not "
                                + std::to_string(rules));
    }
    for (uint32_t i = 1; i <= entries; ++i) {
        lua_rawgeti(state, rulesIndex, static_cast<int>(i));
        readEntry(state, lua_gettop(state), table, table.strings());
        lua_pop(state, 1);
    }
    lua_settop(state, 0);
}

}
