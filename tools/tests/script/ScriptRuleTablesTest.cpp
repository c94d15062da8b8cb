// The eight classification tables of the scripts, read into native rule stores, answer as the scripts' own lookup does.
#include "telemetry/database/StringPool.h"
#include "telemetry/decoding/MetricRuleReader.h"
#include "telemetry/decoding/MetricRuleTable.h"

#include "kernel/Tessivar.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

// GoogleTest calls SetUp once before the first test runs, so KrInit has run by the time a fixture
// constructor opens a script universe. The instance is registered during static initialization,
// and GoogleTest then owns and deletes it.
class ScriptKernelEnvironment : public ::testing::Environment {
public:
    void SetUp() override { KrInit(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new ScriptKernelEnvironment);

// The application the tables expect, and the names to ask about: each rule's prefix, the same
// followed by "x" and by ".sub", cut by its last character and in upper case, and names no rule gives.
constexpr const char* scriptSide = R"(
  General = {}
  require "ApplicationStandIn"

  function probeNames(t)
    local names = {"", ".", "x", "unknown.metric"}
    for _, rule in ipairs(t.lookupTable) do
      local prefix = rule.prefix
      if prefix then
        for _, name in ipairs({prefix, prefix .. "x", prefix .. ".sub", prefix:sub(1, -2), prefix:upper()}) do
          names[#names + 1] = name
        end
      end
    end
    return names
  end

  function rulesWithPrefix(t)
    local count = 0
    for _, rule in ipairs(t.lookupTable) do
      count = count + (rule.prefix and 1 or 0)
    end
    return count
  end

  -- The script lookup answers a value's descriptor, or the "other" child that stands for it.
  function descriptorOf(t, value)
    local descriptor = t:getValue(value)
    return type(descriptor) == "table" and descriptor.childOtherValue or descriptor
  end
)";

// readMetricRules as a rule-table set function of TelemetryRun: (run id, rules).
int readRules(lua_State* L)
{
    // With the run id gone the rules move from index 2 to index 1.
    lua_remove(L, 1);
    // The destination comes as the closure's light userdata, which keeps nothing alive: the
    // MetricRuleTable must outlive each call of the closure.
    readMetricRules(L, *static_cast<MetricRuleTable*>(lua_touserdata(L, lua_upvalueindex(1))));
    return 0;
}

// The parameter is the module name of one classification table. GoogleTest builds a new fixture
// for each parameter, so a module that require cached for one table is not there for the next.
class ScriptRuleTables : public ::testing::TestWithParam<const char*> {
protected:
    ScriptRuleTables()
    {
        // When the universe does not open, no state is asked for, so one check on the state covers
        // both failures.
        universe_ = ZtLuaUniverse_open(nullptr, "Main Universe");
        L = universe_ ? ZtLuaState_open(universe_) : nullptr;
        if (!L)
            throw std::runtime_error("the script state did not open");
        lua_getglobal(L, "package");
        lua_pushstring(L, PROFILER_SCRIPTS "/tests/standins/?.lua;" PROFILER_SCRIPTS "/?.lua");
        lua_setfield(L, -2, "path");
        lua_pop(L, 1);
        luaL_loadstring(L, scriptSide);
        call(0, 0);
    }

    ~ScriptRuleTables() override
    {
        // The state belongs to the universe, so it is closed first.
        ZtLuaState_close(L);
        ZtLuaUniverse_close(universe_);
    }

    // Calls the function below its `arguments` in protected mode; a failure fails the test.
    void call(int arguments, int results)
    {
        // lua_pcall takes the function and its arguments off the stack in either outcome, and
        // leaves the results or a single error value.
        if (lua_pcall(L, arguments, results, 0) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            // The message gives way to as many nils as results were asked for, so a caller finds
            // the same stack height after a failure and can go on reading and popping.
            lua_pop(L, 1);
            for (int i = 0; i < results; ++i)
                lua_pushnil(L);
        }
    }

    // Pushes the result of the global function `name` called with the value at `index`.
    void callGlobal(const char* name, int index)
    {
        // The function is pushed before the value is copied, so the index must be absolute: -1
        // would copy the function itself.
        lua_getglobal(L, name);
        lua_pushvalue(L, index);
        call(1, 1);
    }

    std::vector<std::string> probeNames(int table)
    {
        std::vector<std::string> names;
        callGlobal("probeNames", table);
        // A failed call leaves nil instead of the list, and the loop is then skipped. Otherwise it
        // ends at the first element that is no string, such as the nil past the end.
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            // The text is copied before the pop, since Lua may free it once the value has left the
            // stack.
            names.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return names;
    }

    lua_State* L = nullptr;

private:
    ZtLuaUniverse* universe_ = nullptr;
};

TEST_P(ScriptRuleTables, NativeAndScriptLookupsAgree)
{
    StringPool strings;
    MetricRuleTable rules(strings);
    lua_getglobal(L, "require");
    lua_pushstring(L, GetParam());
    call(1, 1);
    // The absolute index stays valid to the end of the test, because what is pushed above the
    // table is popped again.
    const int table = lua_gettop(L);
    ASSERT_TRUE(lua_istable(L, table));

    // This is the script call t:loadTable(readRules, 0), with the closure as the set function and
    // 0 as the run id that readRules drops.
    lua_getfield(L, table, "loadTable");
    lua_pushvalue(L, table);
    lua_pushlightuserdata(L, &rules);
    lua_pushcclosure(L, readRules, 1);
    lua_pushinteger(L, 0);
    call(3, 0);
    // Rules without a prefix are left out of the script's count, so the native table must hold
    // just those that have one.
    callGlobal("rulesWithPrefix", table);
    EXPECT_EQ(rules.ruleCount(), uint32_t(lua_tonumber(L, -1)));
    lua_pop(L, 1);

    for (const std::string& name : probeNames(table)) {
        const std::optional<MetricRuleResult> native = rules.lookup(internString(strings, name));
        lua_getfield(L, table, "lookup");
        lua_pushvalue(L, table);
        lua_pushlstring(L, name.data(), name.size());
        call(2, 1);
        // No native result and a negative value count alike: the script must answer nil for both.
        if (!native || native->value < 0) {
            EXPECT_TRUE(lua_isnil(L, -1)) << '"' << name << "\" has a descriptor but no native value";
        } else if (lua_type(L, -1) == LUA_TSTRING) {
            // For a string answer the native value is an index into the string pool, so the texts
            // are compared.
            EXPECT_EQ(lua_tostring(L, -1), std::string(strings.getStringOrEmpty(uint32_t(native->value)))) << name;
        } else {
            EXPECT_FALSE(lua_isnil(L, -1)) << '"' << name << "\" has native value " << native->value;
            // Other answers are descriptors. The native value is turned into its descriptor by the
            // script, and raw equality asks for the same object, not one with equal contents.
            lua_getglobal(L, "descriptorOf");
            lua_pushvalue(L, table);
            lua_pushinteger(L, native->value);
            call(2, 1);
            EXPECT_TRUE(lua_rawequal(L, -1, -2)) << '"' << name << "\" has native value " << native->value;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EightTables, ScriptRuleTables,
                         ::testing::Values("configuration.CategoryConfig", "configuration.MemoryConfig",
                                           "configuration.EventConfig", "configuration.GPUStatsConfig",
                                           "configuration.TreeFilterConfig", "configuration.RedrawnRegionsConfig",
                                           "configuration.SessionStatsConfig", "configuration.MetricSummaryConfig"));

}
}
