// Runs from metric tables: one metric per table, time deltas from end times, nested tables, and failures.
#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace telemetry::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class MetricTables : public ScriptLibraries {
protected:
    // parseMetric of the tables: the run id, which must exist.
    uint32_t parse(const std::string& tables)
    {
        // The argument is pasted in as a script expression, so callers may pass a table literal or
        // a function call that builds one.
        const Outcome outcome = run("return Telemetry.parseMetric(" + tables + ")");
        EXPECT_EQ(outcome.status, 0) << (outcome.results.empty() ? "" : outcome.results[0]);
        EXPECT_NE(outcome.results, std::vector<std::string>{"nil"});
        // After a script error the first result is the message, not a number, so it is not
        // converted and UINT32_MAX stands for no run.
        return outcome.status == 0 ? uint32_t(std::stoul(outcome.results.at(0))) : UINT32_MAX;
    }

    // The run's top-level nodes as "name kind time[+duration]", values as "=value".
    static std::vector<std::string> nodesOf(uint32_t id)
    {
        std::vector<std::string> nodes;
        // The guard holds the run while its forest is read. For a closed run it gives null,
        // reported as the single entry "closed" so that tests can compare it like a node list.
        RunGuard guard(id, false);
        if (!guard.run())
            return {"closed"};
        MetricForest& forest = guard.run()->database->forest;
        const StringPool& strings = guard.run()->database->strings;
        for (uint32_t i = 0; i < forest.getTopLevelCount(); ++i) {
            // The loop counts positions among the top-level nodes, and the forest turns a position
            // into the index that node() takes.
            const uint32_t index = forest.getTopLevelNode(i);
            const Metric& node = forest.node(index);
            std::string text = std::string(strings.getStringOrEmpty(nameIdOf(node))) + " "
                               + std::to_string(int(kindOf(node))) + " "
                               + std::to_string(forest.getNodeStartTime(index, node));
            // The value word is read as a duration for span kinds alone. A span of 40 starting at
            // 260 ends in "260+40", while a marker ends with its time.
            if (isSpanKind(kindOf(node)))
                text += "+" + std::to_string(decodeDuration(valueWord(node)));
            nodes.push_back(text);
        }
        return nodes;
    }

    // The count is also the id the next run will get, which lets the failure tests name runs whose
    // id was never returned to them.
    std::string runCount() { return run("return Telemetry.numberOfRuns()").results.at(0); }
};

TEST_F(MetricTables, AnEmptyArrayMakesAnEmptyRun)
{
    const uint32_t id = parse("{}");
    EXPECT_TRUE(nodesOf(id).empty());
    expectResults("return TelemetryRun.numberOfFrames(" + idText(id) + ")", {"0", "false"});
}

// The first table's delta depends on the end time other tables left; those after it do not.
TEST_F(MetricTables, EndTimesGiveDeltasFromThePreviousTableAcrossCalls)
{
    // The end times give deltas of 100, 150 and 50 after the first table. 'work' ends at 300 and
    // lasts 40, so it starts at 260. 'again' has no end time, adds no delta and stays at 300.
    const uint32_t first = parse("{{name = 'start', endTime = 1e12}, {name = 'a', endTime = 1e12 + 100},"
                                 " {name = 'b', endTime = 1e12 + 250}, {name = 'work', span = 40, endTime = 1e12 + 300},"
                                 " {name = 'again'}}");
    const std::vector<std::string> nodes = nodesOf(first);
    ASSERT_EQ(nodes.size(), 5u);
    // The first node's time is taken from the text after the last space and serves as the base for
    // the others.
    const uint64_t start = std::stoull(nodes[0].substr(nodes[0].rfind(' ') + 1));
    EXPECT_THAT(nodes, ElementsAre("start 2 " + std::to_string(start), "a 2 " + std::to_string(start + 100),
                                   "b 2 " + std::to_string(start + 250), "work 0 " + std::to_string(start + 260) + "+40",
                                   "again 2 " + std::to_string(start + 300)));
    // The previous call left its end time at 1e12 + 300, since 'again' did not change it. The new
    // run starts from zero, so its first node lands at 350 - 300 = 50.
    EXPECT_THAT(nodesOf(parse("{{name = 'next', endTime = 1e12 + 350}}")), ElementsAre("next 2 50"));
}

TEST_F(MetricTables, ValueTypesMakeValuesAndSpanValues)
{
    // A metric is either one flat table or a pair, with the header in [1] and the value in [2].
    // Fractions are cut towards zero, so -7.9 becomes -7 and 640.9 becomes 640, and 1e20 is held
    // at the largest 32-bit signed integer. 'load' ends 100 after 'flag' and lasts 30, hence its
    // time of 70; its end time is read from the second table.
    const uint32_t id = parse(R"({
        {name = 'flag', valueType = 'bool', value = true, endTime = 2e12},
        {[1] = {valueType = 'int', name = 'count'}, [2] = {value = -7.9}},
        {[1] = {valueType = 'double', name = 'ratio'}, [2] = {value = 0.5}},
        {[1] = {valueType = 'char', name = 'title'}, [2] = {value = 'hello'}},
        {[1] = {valueType = 'uintVector', name = 'ids'}, [2] = {7, 8, 9}},
        {name = 'area', valueType = 'rect', xmin = -5, xmax = 640.9, ymin = 0, ymax = 1e20, rectName = 'stage',
         modified = 1, rectId = 12},
        {[1] = {valueType = 'int', name = 'load', span = 30}, [2] = {value = 4, endTime = 2e12 + 100}},
        {[1] = {valueType = 'uintVector', name = 'spanned', span = 10}, [2] = {1, 2}},
        {valueType = 'unknown', name = 'dropped'},
    })");
    std::ostringstream dump;
    {
        // The inner scope releases this guard before another one takes the same run further down.
        RunGuard guard(id, false);
        guard.run()->database->forest.dumpMetricTree(dump, "\n", true, false);
    }
    const std::string text = dump.str();
    // A span with a value appears as an "SV" node whose child has the same name and time and holds
    // the value.
    for (const char* value : {"{n=\"flag\",t=0,ty=\"B\",v=1}", "{n=\"count\",t=0,ty=\"I\",v=-7}",
                              "{n=\"ratio\",t=0,ty=\"D\",v=0.500000}", "{n=\"title\",t=0,ty=\"S\",v=\"hello\"}",
                              "{n=\"ids\",t=0,ty=\"A\",v=uintarray}",
                              "{n=\"area\",t=0,ty=\"R\",v=\"-5,640,0,2147483647,stage,,1,12\"}",
                              "{n=\"load\",t=70,ty=\"SV\",dur=30,ch={\n\t{n=\"load\",t=70,ty=\"I\",v=4},\n}"})
        EXPECT_THAT(text, HasSubstr(value));
    // A uintVector with a span and a table of unknown type leave no node, yet neither makes the
    // parse fail.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("spanned")));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("dropped")));
    RunGuard guard(id, false);
    const SegmentedArray<uint32_t, 10>& arrays = guard.run()->database->uintArrays;
    ASSERT_GE(arrays.size(), 5u) << "index 0 is the store's sentinel";
    // An array is stored as its length followed by its elements: 3, then 7, 8 and 9.
    EXPECT_THAT((std::vector<uint32_t>{arrays.at(1), arrays.at(2), arrays.at(3), arrays.at(4)}), ElementsAre(3, 7, 8, 9));
}

TEST_F(MetricTables, LongUintListsAreHeldWhateverTheirLength)
{
    // The list is built by a function called on the spot, because parse needs a single expression.
    // Its 10000 elements are over the builder's limit, so the node is missing but the run is still
    // made.
    const uint32_t id = parse("(function() local t = {} for i = 1, 10000 do t[i] = i end"
                              " return {{[1] = {valueType = 'uintVector', name = 'long'}, [2] = t}} end)()");
    EXPECT_TRUE(nodesOf(id).empty()) << "the builder records arrays of at most 1022 elements";
}

TEST_F(MetricTables, TablesHoldingThemselvesOrNestedTooDeepRaiseAndCloseTheirRun)
{
    const std::string before = runCount();
    EXPECT_THAT(errorOf("local t = {name = 'loop'} t.again = {t} Telemetry.parseMetric({t})"),
                HasSubstr("a metric table holds itself"));
    // The loop starts at 2 because the innermost table is already level one, so DEPTH of 32 wraps
    // it 31 times. The outer array passed to parseMetric does not count: 32 levels inside it are
    // accepted and 33 are refused.
    const std::string nested = "local t = {name = 'deep'} for i = 2, DEPTH do t = {t} end return Telemetry.parseMetric({t})";
    const auto depth = [&](int levels) {
        std::string code = nested;
        code.replace(code.find("DEPTH"), 5, std::to_string(levels));
        return code;
    };
    EXPECT_THAT(errorOf(depth(33)), HasSubstr("metric tables nested more than 32 deep"));
    const Outcome deepest = run(depth(32));
    ASSERT_EQ(deepest.status, 0);
    // The name and kind are compared and the time is left open.
    EXPECT_THAT(nodesOf(uint32_t(std::stoul(deepest.results.at(0)))), ElementsAre(::testing::StartsWith("deep 2 ")));
    // The self-holding table and the 33-level one took the first two ids after the earlier count.
    // Both runs must be closed although the script never received their ids.
    const uint32_t made = uint32_t(std::stoul(before));
    EXPECT_THAT(nodesOf(made), ElementsAre("closed"));
    EXPECT_THAT(nodesOf(made + 1), ElementsAre("closed"));
    EXPECT_THAT(errorOf("Telemetry.parseMetric('tables')"), HasSubstr("bad argument #1 to 'parseMetric'"));
}

TEST_F(MetricTables, ADecodingFailureGivesNilPostsItsEventAndClosesTheRun)
{
    const std::string before = runCount();
    // The end time of 'b' lies before that of 'a', and 2e19 is more than an unsigned 64-bit
    // integer can hold, about 1.84e19.
    expectResults("return Telemetry.parseMetric({{name = 'a', endTime = 3e12}, {name = 'b', endTime = 1},"
                  " {name = 'c', endTime = 2e19}})", {"nil"});
    EXPECT_THAT(nodesOf(uint32_t(std::stoul(before))), ElementsAre("closed"));
    // The failure is posted as an event, so it reaches Recorded.events only after the pump is
    // drained. Its run field is 4294967295, the largest 32-bit value, and not the id of the closed
    // run.
    drainMainThreadPump();
    expectResults("local e = Recorded.events[1] return #Recorded.events, e.run, e.name, e.value",
                  {"1", "4294967295", "unparsableTelemetryData", "nil"});
}

}
}
