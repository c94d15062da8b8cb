// Node tables of aggregated and run-forest nodes: which children get an entry, values of every kind, and trees too deep for the script stack.
#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/queries/CallTreeCopy.h"
#include "telemetry/queries/NodePushers.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"
#include "telemetry/queries/tests/support/TimedFeed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace telemetry::testing {
namespace {

using ::testing::HasSubstr;

class NodeTables : public ScriptLibraries {
protected:
    // Names go into the pool of database_, the database the hand-built forests refer to, so their
    // ids resolve when a node table is pushed.
    uint32_t name(const char* text) { return internString(database_.strings, text); }

    // Pushes the node table as the global "node" in a protected call; the error message when it raised one.
    template <typename Push>
    std::string pushAsNode(Push push)
    {
        // Lua takes a plain function pointer, which a lambda with captures cannot become, so the
        // callable travels through this static pointer. It must stay alive until the protected
        // call returns.
        pushed_ = push;
        lua_pushcfunction(L, [](lua_State* state) {
            (*pushed_)();
            // Setting the global pops the node table, so the function returns no results and later
            // scripts can read the table as node.
            lua_setglobal(state, "node");
            return 0;
        });
        // A script error raised outside a protected call would end the process, so pushes that may
        // fail have to run in here.
        const int status = lua_pcall(L, 0, 0, 0);
        // The message is copied before the stack is cleared, because Lua owns the text and may
        // free it once it is off the stack.
        std::string error = status == 0 ? "" : lua_tostring(L, -1);
        lua_settop(L, 0);
        return error;
    }

    TelemetryDataBase database_{0};
    static inline std::function<void()>* pushed_ = nullptr;
};

TEST_F(NodeTables, AggregatedChildrenBelow500MicrosecondsNeedAllOrAValue)
{
    AggregateMetricForest forest(database_);
    const uint32_t root = forest.openSpan(0, name("root"), false);
    // The limit applies to both span kinds: 499 is left out and 500 is kept. 'count' and 'mark'
    // are not spans, so they are listed with a time of 0. With the all flag, all five are listed.
    const struct {
        const char* name;
        MetricKind kind;
        uint64_t cumulative;
        bool listed;
        bool listedWithAll;
    } cases[] = {
        {"short", MetricKind::Span, 499, false, true},
        {"long", MetricKind::Span, 500, true, true},
        {"valued", MetricKind::SpanWithValue, 499, false, true},
        {"count", MetricKind::Integer, 0, true, true},
        {"mark", MetricKind::Marker, 0, true, true},
    };
    for (const auto& c : cases) {
        const uint32_t child = forest.newNode(name(c.name), c.kind);
        forest.appendChildNode(root, forest.node(root), child, forest.node(child));
        forest.node(child).cumulativeTime = c.cumulative;
    }
    for (const bool all : {false, true}) {
        std::function<void()> push = [&] { pushAggregateNode(L, root, forest, true, all); };
        ASSERT_EQ(pushAsNode(&push), "");
        // The names are returned in the order of the cases array, so result i belongs to case i. A
        // child left out reads as nil. A new case needs its name added to this script as well.
        const Outcome listed = run("local names = {} for _, c in ipairs(node.children) do names[c.functionName] = true end"
                                   " return names.short, names.long, names.valued, names.count, names.mark");
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(listed.results[i], (all ? cases[i].listedWithAll : cases[i].listed) ? "true" : "nil")
                << cases[i].name << (all ? " with all" : "");
    }
}

// The merged tree keeps a span with value's kind without its value: its first child is a span.
TEST_F(NodeTables, ASpanWithValueCarriesItsValueWhenItHasOne)
{
    const uint32_t id = addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
        // 'inner' is fed first because it ends first: it runs from 200 to 900 inside 'load', from
        // 100 to 1000, which takes it as a child when it arrives.
        TimedFeed feed(builder, database);
        feed.enter(0);
        feed.span("inner", 200, 900);
        feed.spanValue("load", 100, 1000, 7);
        feed.startFrame(2000);
        feed.startFrame(3000);
    });
    RunGuard guard(id, false);
    MetricForest& forest = guard.run()->database->forest;
    // Position 0 is the node made by enter, so 'load' is the top-level node at position 1.
    std::function<void()> push = [&] { pushMetricNode(L, forest.getTopLevelNode(1), forest, true); };
    ASSERT_EQ(pushAsNode(&push), "");
    // The value appears as node.value and is not repeated among the children, where 'inner' is the
    // single entry.
    expectResults("return node.functionName, node.value, #node.children, node.children[1].functionName", {"load", "7", "1", "inner"});

    const std::unique_ptr<AggregateMetricForest> merged = copyCallTree(*guard.run()->database, 0, 0, {});
    // The merged tree is searched by name id, so the name is interned in the pool of the run's own
    // database. An id from another pool could stand for a different string.
    const uint32_t load = merged->findChildNamed(merged->getTopLevelNode(0), internString(forest.database->strings, "load"));
    push = [&] { pushAggregateNode(L, load, *merged, true, true); };
    ASSERT_EQ(pushAsNode(&push), "");
    // The time of 900 is the length of 'load', 1000 - 100, with the time of 'inner' included.
    expectResults("return node.value, #node.children, node.children[1].functionName, node.cumulativeTime", {"nil", "1", "inner", "900"});
}

TEST_F(NodeTables, RectanglesAndUnsignedArraysAsTables)
{
    const uint32_t id = addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
        TimedFeed feed(builder, database);
        feed.enter(0);
        // 4000000000 is above the signed 32-bit maximum. Read as signed it would come out as
        // -294967296, so it shows that elements stay unsigned.
        const uint32_t elements[] = {4, 5, 4000000000u};
        builder.addUintArrayValue(feed.id("ids"), elements, 3);
        // The fields are xmin, xmax, ymin, ymax, name, symbol name, modified and id. A zero in one
        // of the last four leaves its key out of the table, as 'bare' shows, while a zero
        // coordinate such as ymin here is kept.
        builder.addRectangleValue(feed.id("area"), {-5, 640, 0, 480, feed.id("stage"), 0, 1, 9});
        builder.addRectangleValue(feed.id("bare"), {1, 2, 3, 4, 0, 0, 0, 0});
        feed.startFrame(1000);
    });
    RunGuard guard(id, false);
    MetricForest& forest = guard.run()->database->forest;
    const auto show = [&](uint32_t position) {
        std::function<void()> push = [&] { pushMetricNode(L, forest.getTopLevelNode(position), forest, false); };
        EXPECT_EQ(pushAsNode(&push), "");
        // Each value goes through tostring because table.concat does not accept nil. Named keys
        // and array positions are read from the same table, so the output also shows that a
        // rectangle has no array part and an array no named keys. The closing -1 is the cumulative
        // time of a node that is not a span.
        return run("local v = node.value local parts = {}"
                   " for _, key in ipairs({'xmin', 'xmax', 'ymin', 'ymax', 'name', 'symbolname', 'modified', 'id', 1, 2, 3, 4}) do"
                   "   table.insert(parts, tostring(v[key])) end"
                   " return node.functionName .. ' ' .. table.concat(parts, ' ') .. ' ' .. node.cumulativeTime")
            .results[0];
    };
    EXPECT_EQ(show(1), "ids nil nil nil nil nil nil nil nil 4 5 4000000000 nil -1");
    EXPECT_EQ(show(2), "area -5 640 0 480 stage nil 1 9 nil nil nil nil -1");
    EXPECT_EQ(show(3), "bare 1 2 3 4 nil nil nil nil nil nil nil nil -1");
}

TEST_F(NodeTables, ATreeTooDeepForTheScriptStackRaisesAScriptError)
{
    AggregateMetricForest forest(database_);
    const uint32_t root = forest.openSpan(0, name("root"), false);
    for (int depth = 0; depth < 8000; ++depth)
        forest.openSpan(depth, name("deep"), false);
    std::function<void()> push = [&] { pushAggregateNode(L, root, forest, true, true); };
    // The depth has to end in an error the protected call can catch, with the message that the
    // deep-chain test also looks for.
    EXPECT_THAT(pushAsNode(&push), HasSubstr("tree too deep for its node tables"));
    // Without children the push stops at the root, so depth no longer matters. The children field
    // is then true instead of a table, which tells a script that there are children to ask for.
    push = [&] { pushAggregateNode(L, root, forest, false, true); };
    EXPECT_EQ(pushAsNode(&push), "");
    expectResults("return node.children, node.functionName", {"true", "root"});
}

}
}
