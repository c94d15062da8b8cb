// MetricRuleTableTest.cpp: rule tables read from script arrays: matching, values, refills and concurrent lookups.
#include "telemetry/decoding/MetricRuleReader.h"
#include "telemetry/decoding/MetricRuleTable.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using telemetry::MetricRuleTable;

// Fills a rule table from Lua arrays and checks the answers for metric names. The fixture's read
// runs a script, leaves its result on the stack for readMetricRules and expects the stack to be
// empty afterwards. Names are interned in the pool that the table was built on, since lookups go
// by string id. The tests cover match order, conversion of values, refills, bad input and lookups
// from several threads.
class RuleTable : public testing::Test {
protected:
    // Runs `return <array>` and reads the result as the rules.
    void read(const std::string& array)
    {
        ASSERT_EQ(luaL_dostring(state.get(), ("return " + array).c_str()), 0) << lua_tostring(state.get(), -1);
        telemetry::readMetricRules(state.get(), table);
        EXPECT_EQ(lua_gettop(state.get()), 0) << "the script stack is left empty";
    }

    uint32_t id(const char* name) { return telemetry::internString(strings, name); }

    // The value the table gives the name, or nullopt.
    std::optional<int32_t> valueOf(const char* name)
    {
        // No match gives nullopt, which stays distinct from a matching rule whose value is -1.
        const auto result = table.lookup(id(name));
        return result ? std::optional<int32_t>(result->value) : std::nullopt;
    }

    std::unique_ptr<lua_State, decltype(&lua_close)> state{luaL_newstate(), &lua_close};
    // Must come before table, which is built from it and destroyed first.
    telemetry::StringPool strings;
    MetricRuleTable table{strings};
};

TEST_F(RuleTable, FirstMatchingRuleWinsNotTheLongestPrefix)
{
    read(R"({ {prefix=".rend", value=1}, {prefix=".rend.calc", value=2} })");
    EXPECT_EQ(valueOf(".rend.calc.gpuvec"), 1);
    EXPECT_EQ(valueOf(".rend.calc"), 1);
    EXPECT_EQ(valueOf(".render"), 1) << "a prefix is compared byte by byte";
    EXPECT_EQ(valueOf(".ren"), std::nullopt);
    EXPECT_EQ(valueOf(".as.call"), std::nullopt);
}

TEST_F(RuleTable, ExactRulesMatchOnlyTheirOwnName)
{
    // Only the text "exact" limits a rule to the whole name; a missing match, "prefix" or a value
    // of another type leaves it a prefix rule.
    const struct {
        const char* rules;
        std::optional<int32_t> whole;
        std::optional<int32_t> longer;
    } cases[] = {
        {R"({ {prefix=".rend.calc", match="exact", value=3} })", 3, std::nullopt},
        {R"({ {prefix=".rend.calc", value=3} })", 3, 3},
        {R"({ {prefix=".rend.calc", match="prefix", value=3} })", 3, 3},
        {R"({ {prefix=".rend.calc", match=true, value=3} })", 3, 3},
    };
    for (const auto& c : cases) {
        // Refills the same table, so rules of the case before must be gone.
        read(c.rules);
        EXPECT_EQ(valueOf(".rend.calc"), c.whole) << c.rules;
        EXPECT_EQ(valueOf(".rend.calc.gpuvec"), c.longer) << c.rules;
    }
}

TEST_F(RuleTable, IgnoreRuleHidesNamesFromLaterBroaderRules)
{
    // The first match ends the search even when it says to ignore, so the broader ".rend" below is
    // not reached and the 9 is not used.
    read(R"({ {prefix=".rend.calc", ignore=true, value=9}, {prefix=".rend.pass", ignore=false},
              {prefix=".rend", value=1} })");
    EXPECT_EQ(valueOf(".rend.calc.gpuvec"), std::nullopt);
    EXPECT_EQ(valueOf(".rend.pass"), std::nullopt) << "ignore=false is not nil, so it ignores too";
    EXPECT_EQ(valueOf(".rend.screen"), 1);
}

TEST_F(RuleTable, NumbersAreIntegersTextsAreInternedAnythingElseIsMinusOne)
{
    // The text becomes its string id, 2.75 is cut to 2, and a boolean, a table or a number beyond
    // 32 bits such as 1e300 becomes -1.
    read(R"({ {prefix=".net", value="Network", parentValue=2.75, auxValue=true},
              {prefix=42, value=-3, parentValue={}, auxValue=1e300} })");
    const auto network = table.lookup(id(".net.socket"));
    ASSERT_TRUE(network);
    EXPECT_EQ(network->value, int32_t(id("Network")));
    EXPECT_EQ(network->parentValue, 2);
    EXPECT_EQ(network->auxValue, -1);

    const auto numeric = table.lookup(id("42abc"));
    ASSERT_TRUE(numeric) << "a numeric prefix counts as its text";
    EXPECT_EQ(numeric->value, -3);
    EXPECT_EQ(numeric->parentValue, -1);
    EXPECT_EQ(numeric->auxValue, -1);
}

TEST_F(RuleTable, EntriesWithoutAPrefixAddNoRuleButWidenTheValueRange)
{
    EXPECT_EQ(table.valueCount(), 1u) << "no value seen";
    read(R"({ {value=10}, "not a table", 7, {prefix=".gc", value=2, parentValue=4} })");
    // The entry without a prefix, the string and the number are passed over without stopping the
    // reading, so the ".gc" rule after them still counts.
    EXPECT_EQ(table.ruleCount(), 1u);
    EXPECT_EQ(table.valueCount(), 9u);
    EXPECT_EQ(valueOf(".gc.full"), 2);
}

TEST_F(RuleTable, ParentValuesAreKeptPerValueAcrossRefills)
{
    read(R"({ {prefix=".a", value=3, parentValue=1}, {prefix=".b", value=5} })");
    EXPECT_EQ(table.parentValue(3), 1);
    // The same -1 answers for a value without a parent, one that no rule uses, a negative one and
    // one far out of range, so callers need no check of their own.
    EXPECT_EQ(table.parentValue(5), -1) << "no parentValue given";
    EXPECT_EQ(table.parentValue(4), -1);
    EXPECT_EQ(table.parentValue(-5), -1);
    EXPECT_EQ(table.parentValue(1 << 30), -1);

    // The refill replaces the rules but keeps the parents recorded before: 3 still has parent 1
    // although no rule mentions it now.
    read(R"({ {prefix=".c", value=7, parentValue=6} })");
    EXPECT_EQ(table.parentValue(3), 1);
    EXPECT_EQ(table.parentValue(7), 6);
}

TEST_F(RuleTable, RefillChangesAnswersAlreadyCached)
{
    read(R"({ {prefix=".mem", value=1} })");
    EXPECT_EQ(valueOf(".mem.bitmap"), 1);
    // Asked again so that the answer can come from the cache, which the refill below has to make
    // invalid.
    EXPECT_EQ(valueOf(".mem.bitmap"), 1);
    read(R"({ {prefix=".mem.bitmap", value=8}, {prefix=".mem", value=1} })");
    EXPECT_EQ(valueOf(".mem.bitmap"), 8);
    EXPECT_EQ(table.valueCount(), 8u);
}

TEST_F(RuleTable, MissingOrWrongArgumentLeavesTheTableEmpty)
{
    read(R"({ {prefix=".x", value=1} })");
    // The read above left the stack empty, so this call gets no argument. It still clears the rule
    // that was there.
    telemetry::readMetricRules(state.get(), table);
    EXPECT_EQ(table.ruleCount(), 0u);
    EXPECT_EQ(valueOf(".x"), std::nullopt);

    read(R"({ {prefix=".x", value=1} })");
    // An argument of the wrong type has the same effect and is removed from the stack too.
    lua_pushstring(state.get(), "rules");
    telemetry::readMetricRules(state.get(), table);
    EXPECT_EQ(table.ruleCount(), 0u);
    EXPECT_EQ(lua_gettop(state.get()), 0);
}

TEST_F(RuleTable, ArgumentsAfterTheArrayAreDropped)
{
    // The array is the first of three results; the reader uses it and clears the other two as
    // well.
    ASSERT_EQ(luaL_dostring(state.get(), R"(return { {prefix=".x", value=1} }, "extra", 5)"), 0);
    telemetry::readMetricRules(state.get(), table);
    EXPECT_EQ(lua_gettop(state.get()), 0);
    EXPECT_EQ(valueOf(".x.y"), 1);
}

TEST_F(RuleTable, TooManyRulesAreRefusedAndLeaveTheTableEmpty)
{
    // A rule is present beforehand, so the count of 0 below shows that a refusal also removes old
    // rules.
    read(R"({ {prefix=".x", value=1} })");
    // 32768 rules are one more than the table takes; the second script, with 32767, is accepted.
    ASSERT_EQ(luaL_dostring(state.get(),
                            "local t = {} for i = 1, 32768 do t[i] = {prefix = '.m' .. i, value = i} end return t"),
              0);
    EXPECT_THROW(telemetry::readMetricRules(state.get(), table), std::length_error);
    // The stack must be cleared even when the call ends by an exception.
    EXPECT_EQ(lua_gettop(state.get()), 0);
    EXPECT_EQ(table.ruleCount(), 0u);

    // The rules have to be exact: as prefixes, ".m3" would match ".m32767" first and give 3.
    ASSERT_EQ(luaL_dostring(state.get(),
                            "local t = {} for i = 1, 32767 do t[i] = {prefix = '.m' .. i, match = 'exact', value = i} end return t"),
              0);
    telemetry::readMetricRules(state.get(), table);
    EXPECT_EQ(valueOf(".m32767"), 32767);
}

TEST_F(RuleTable, ConcurrentLookupsWhileTheCacheGrows)
{
    read(R"({ {prefix=".even", value=2}, {prefix=".odd", value=1} })");
    // All names are interned before the threads start, so during the test they call nothing but
    // lookup.
    std::vector<uint32_t> ids;
    for (int i = 0; i < 20000; ++i)
        ids.push_back(id((std::string(i % 2 ? ".odd." : ".even.") + std::to_string(i)).c_str()));

    std::vector<std::thread> readers;
    // One counter for each thread, so they share no element. Mismatches are counted and checked
    // after the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (std::size_t k = 0; k < ids.size(); ++k) {
                // Odd threads go from the end to the start, so different parts of the cache are
                // filled at the same time and the threads meet on the same ids.
                const std::size_t i = t % 2 ? ids.size() - 1 - k : k;
                const auto result = table.lookup(ids[i]);
                // The missing result is tested first, so an empty optional is not read.
                wrong[t] += !result || result->value != (i % 2 ? 1 : 2);
            }
        });
    // The counters may be read only after every thread has finished.
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}
