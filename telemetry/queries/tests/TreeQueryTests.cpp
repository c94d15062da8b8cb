// TelemetryRun's tree queries on a listed run: results and their absence, strict arguments, the sampler filter and intervals, the CSV export.
#include "telemetry/queries/NodePushers.h"
#include "telemetry/queries/QuerySamplesLogging.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/tests/support/FiveFrameRun.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace telemetry::testing {
namespace {

using ::testing::HasSubstr;

// rootName(tree): the name of the tree's root, read as the panels read trees.
int rootName(lua_State* L)
{
    return withQueryTree(L, 1, [L](AggregateMetricForest& forest) {
        pushAggregateNode(L, forest.getTopLevelNode(0), forest, false, false);
        lua_getfield(L, -1, "functionName");
        return 1;
    });
}

class TreeQueries : public ScriptLibraries {
protected:
    TreeQueries()
    {
        run_ = idText(addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
            fillStatisticsTables(database);
            TimedFeed feed(builder, database);
            feedFiveFrames(feed);
        }));
    }

    // The run id goes in front as argument 1, so the numbers in the expected error messages count
    // from it: in "1, 2, false, nil, false" the nil is argument 5.
    std::string call(const std::string& function, const std::string& arguments)
    {
        return "TelemetryRun." + function + "(" + run_ + ", " + arguments + ")";
    }

    std::string run_;
};

TEST_F(TreeQueries, CallTreesComeWithTheirIncompleteFlagOrNotAtAll)
{
    // The assignment takes the tree and its flag. Frame 9 lies beyond the five fed, and
    // select('#') counts 0 there, which tells no results at all from a returned nil.
    expectResults("local tree, incomplete = " + call("queryCallTreeForFrame", "1, 2, false, false, false") + "\n"
                  "return type(tree), incomplete,"
                  " select('#', " + call("queryCallTreeForFrame", "9, 9, false, false, false") + ")",
                  {"userdata", "false", "0"});
    EXPECT_THAT(errorOf(call("queryCallTreeForFrame", "1, 2, false, false, false, 1")), HasSubstr("bad argument #7"));
    EXPECT_THAT(errorOf(call("queryCallTreeForFrame", "1, 2, false, nil, false")), HasSubstr("bad argument #5"));
    // The path slips in as argument 2 and moves what follows up by one: the two frames become 3
    // and 4, the three flags 5 to 7. So the first call lacks argument 8 and the second has a
    // number as argument 9.
    const std::string path = "'" + writeFile("tree.txt", std::string()) + "', ";
    EXPECT_THAT(errorOf(call("captureCallTreeForFrame", path + "1, 2, false, false, false")), HasSubstr("bad argument #8"));
    EXPECT_THAT(errorOf(call("captureCallTreeForFrame", path + "1, 2, false, false, false, false, 1")),
                HasSubstr("bad argument #9"));
}

TEST_F(TreeQueries, SamplerTreesComeWithTheirIntervals)
{
    // Frame 0 feeds ".sampler.medianInterval" as 500 and no later frame changes it, so median,
    // maximum and average agree.
    expectResults("local tree, intervals = " + call("querySamplesForFrame", "1, 5, nil, false, false") + "\n"
                  "return intervals.medianInterval, intervals.maxInterval, intervals.averageInterval",
                  {"500", "500", "500"});
    expectResults("return select('#', " + call("querySamplesForFrame", "9, 9, nil, false, false") + ")", {"0"});
    EXPECT_THAT(errorOf(call("querySamplesForFrame", "1, 5, {}, false")), HasSubstr("bad argument #6"));
    EXPECT_THAT(errorOf(call("queryMemorySamplesForFrame", "1, 5, {}, false, false, false")), HasSubstr("bad argument #8"));
}

// The samples at 50, 250, 470, 700 and 1500 us; those at 250 and 1500 lie inside ".zq.doframe".
TEST_F(TreeQueries, TheSamplerFilterPicksAMetricOrATimeWindow)
{
    const std::string path = writeFile("samples.txt", std::string());
    // The c of the root is its sample count. The window from 0 to 500 keeps 50, 250 and 470, hence
    // 3. Filter fields of the wrong type raise no error and leave all 5 samples in, as nil does.
    const struct {
        const char* filter;
        const char* root;
    } cases[] = {
        {"nil", "{n=\"root\",t=0,c=5,"},
        {"{filterMetric = '.zq.doframe'}", "{n=\"root\",t=0,c=2,"},
        {"{startTime = 0, endTime = 500}", "{n=\"root\",t=0,c=3,"},
        {"{filterMetric = 7, startTime = 'x'}", "{n=\"root\",t=0,c=5,"},
    };
    for (const auto& c : cases) {
        expectResults("return " + call("captureSamplesForFrame", "'" + path + "', 1, 5, " + c.filter + ", false, false"),
                      {"true"});
        std::ifstream in(path);
        EXPECT_THAT(std::string(std::istreambuf_iterator<char>(in), {}), HasSubstr(c.root)) << c.filter;
    }
}

TEST_F(TreeQueries, RedrawnRegionsNeedOneFrame)
{
    // A call followed by a comma yields exactly one value in Lua, so the nil for two frames stands
    // for a returned nil as well as for no result. One frame gives a table, empty because the run
    // has no redrawn regions.
    expectResults("return " + call("queryRedrawnRegionsForFrame", "1, 2, 5000") + ", #"
                      + call("queryRedrawnRegionsForFrame", "1, 1, 5000"),
                  {"nil", "0"});
    EXPECT_THAT(errorOf(call("queryRedrawnRegionsForFrame", "1, 1")), HasSubstr("bad argument #4"));
}

TEST_F(TreeQueries, WithQuerySamplesLoggingTheTreeIsAlsoExportedAsCsv)
{
    const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "PeliscaDocuments";
    enableQuerySamplesLogging();
    expectResults("return select('#', " + call("querySamplesForFrame", "1, 5, nil, false, false") + ")", {"2"});
    disableQuerySamplesLogging();
    size_t files = 0;
    // rfind with position 0 matches only at the start of the name. The count must be exactly 1, so
    // the folder may hold no such file from an earlier export.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().filename().string().rfind("QuerySamples ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

// A tree reads the names of its run's database, which closing the run frees; a tree read from
// inside a locked library call would wait for its own thread.
TEST_F(TreeQueries, ATreeIsReadOnlyWhileItsRunIsOpen)
{
    lua_register(L, "rootName", rootName);
    // The global keeps the three objects alive for the later chunks. The first two calls are cut
    // to one value, but the last one in the constructor is not, so anything it returns after its
    // tree lands behind trees[3].
    expectResults("trees = {" + call("queryCallTreeForFrame", "1, 2, false, false, false") + ", "
                      + call("querySamplesForFrame", "1, 5, nil, false, false") + ", "
                      + call("queryMemorySamplesForFrame", "1, 5, nil, false, false, false, false") + "}\n"
                      "return rootName(trees[1]), rootName(trees[2]), rootName(trees[3])",
                  {"root", "root", "root"});
    // processFriendlyNames calls the handler with the run locked, so rootName fails there at once;
    // pcall turns that into false and a message, and select(2, ...) keeps the message.
    expectResults("FeedHandler.functionNameToString = function() nested = select(2, pcall(rootName, trees[1])) end\n"
                  "TelemetryRun.processFriendlyNames(" + run_ + ", 1)\n"
                  "return nested",
                  {"TelemetryRun called while a run is locked"});
    closeRun(uint32_t(std::stoul(run_)));
    // The global still refers to the trees, so this full collection cannot remove them, and the
    // checks below meet live objects of a closed run.
    lua_gc(L, LUA_GCCOLLECT, 0);
    for (const char* tree : {"trees[1]", "trees[2]", "trees[3]"})
        EXPECT_THAT(errorOf(std::string("rootName(") + tree + ")"), HasSubstr("the tree's run was closed")) << tree;
    EXPECT_THAT(errorOf("trees[1]:release() rootName(trees[1])"), HasSubstr("the tree was released"));
}

}
}
