// A tree object of a live run sorted and searched while a fake runtime keeps adding names: built under
// ThreadSanitizer only, where the reads of the sort keys and the find must meet no write of the data thread.
#include "panels/VirtualizedTree.h"
#include "telemetry/capture/Server.h"
#include "telemetry/capture/Worker.h"
#include "telemetry/capture/tests/support/FakeRuntime.h"
#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"
#include "telemetry/queries/FindTextMatcher.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/TreeFindNames.h"
#include "telemetry/queries/TreeNodeOrder.h"
#include "telemetry/queries/TreeSortKeys.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

namespace telemetry::testing {
namespace {

constexpr int treeRows = 100000;

// Translates every name to itself, upper-cased, without a script.
class UpperCaseTranslator final : public IFriendlyNameTranslator {
public:
    // Keeps the result in text_, where displayName() points, so a returned pointer holds only
    // until the next translate(). The lambda takes an unsigned char because toupper must not be
    // given a negative char.
    void translate(const char* name, bool) override
    {
        text_ = name;
        std::transform(text_.begin(), text_.end(), text_.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
    }
    std::string qualifiedName() override { return text_; }
    const char* topLevelPackage() override { return nullptr; }
    const char* parentPackage() override { return nullptr; }
    const char* displayName() override { return text_.c_str(); }
    uint32_t valueMetricName(uint32_t, MetricForest&) override { return 0; }

private:
    std::string text_;
};

// One frame of `count` spans named prefix0, prefix1... of 10 us each, ended by the next frame's start.
void frame(NoltStreamEncoder& encoder, const std::string& prefix, int count)
{
    // Each span moves the clock by 20 us and lasts 10, so neighbours leave a gap and none nests in
    // another; 100000 spans take 2 s of stream time.
    for (int i = 0; i < count; ++i)
        encoder.object(".span", {"name", "delta", "span"}).string(prefix + std::to_string(i)).integer(20).integer(10);
    timeMetric(encoder, ".enter", 100);
    timeMetric(encoder, ".qvx.frame", 0);
}

class TreeRace : public ScriptLibraries {
protected:
    TreeRace()
    {
        server_.start();
        port_ = server_.waitUntilListening();
    }
    ~TreeRace() override
    {
        // The server stops first so that no new connection turns up during the wait. The workers
        // must be done before the base destructor closes the script state and the runs.
        server_.stop();
        Worker::waitForAllConnections();
    }

    bool waitFor(const std::string& condition)
    {
        // Up to 6000 tries with 5 ms of sleep, at least 30 s before giving up. Draining the pump
        // here lets queued notifications reach the scripts. A chunk that fails gives its message,
        // which is not "true", and is tried again.
        for (int i = 0; i < 6000; ++i) {
            drainMainThreadPump();
            if (run("return " + condition).results == std::vector<std::string>{"true"})
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The tree's nodes in the order the keys give by name, then by category.
    static std::vector<uint32_t> sorted(const AggregateMetricForest& forest, const TreeSortKeys& keys)
    {
        std::vector<uint32_t> nodes(forest.nodes.size() - 1);
        std::iota(nodes.begin(), nodes.end(), 1u);
        // The sort by category comes second and is stable, so nodes of equal category stay in name
        // order. A result of 1 puts a before b.
        for (const int32_t method : {int32_t(panels::kFunctionSort), int32_t(panels::kFunctionCategorySort)})
            std::stable_sort(nodes.begin(), nodes.end(), [&](uint32_t a, uint32_t b) {
                return compareNodes(forest, keys, method, a, b) == 1;
            });
        return nodes;
    }

    Server server_{0, false, &Worker::start};
    std::uint16_t port_ = 0;
};

TEST_F(TreeRace, SortsAndFindsMeetNoWriteOfTheDataThread)
{
    NoltStreamEncoder stream;
    stream.versionObject(3);
    frame(stream, "first.", treeRows);
    frame(stream, "second.", 10);
    frame(stream, "third.", 10);
    FakeRuntime runtime(port_);
    const std::vector<std::uint8_t> head = stream.take();
    runtime.stream(head, 1, 65536);
    ASSERT_TRUE(waitFor("#Recorded.newRuns > 0"));
    const std::string id = run("return Recorded.newRuns[1].id").results.at(0);
    ASSERT_TRUE(waitFor("TelemetryRun.numberOfFrames(" + id + ") >= 2"));
    // The categories are set before the tree is queried. The prefixes cover the 33333 names whose
    // number starts with 1, 2 or 3; the others match no rule.
    expectResults("TelemetryRun.setCategoryTable(" + id + ", {{prefix = 'first.1', value = 1},"
                  " {prefix = 'first.2', value = 2, parentValue = 1}, {prefix = 'first.3', value = 3}})\n"
                  "tree = TelemetryRun.queryCallTreeForFrame(" + id + ", 1, 1, false, false, false)\n"
                  "return #tree:getChildrenOfNode(tree:getRootNodeId())",
                  {std::to_string(treeRows)});
    // The script's global keeps the tree alive, so the reference stays valid after the pop.
    lua_getglobal(L, "tree");
    AggregateMetricForest& forest = *panels::checkVirtualizedTree(L, -1);
    lua_pop(L, 1);

    // 200 frames of 500 new names each, encoded before the thread starts, so the encoder is used
    // on this thread only.
    for (int i = 0; i < 200; ++i)
        frame(stream, "more" + std::to_string(i) + ".", 500);
    const std::vector<std::uint8_t> more = stream.take();
    std::atomic<bool> sent{false};
    std::thread writer([&] {
        runtime.stream(more, 2, 4096);
        sent = true;
    });

    UpperCaseTranslator translator;
    std::vector<uint32_t> last;
    int rounds = 0;
    int roundsWhileSending = 0;
    // At least two rounds run even when the sending ends early, so both search patterns get their
    // turn.
    while (!sent || rounds < 2) {
        roundsWhileSending += sent ? 0 : 1;
        TreeSortKeys keys;
        {
            // The keys are made from the database's names under the hold. It ends with this block,
            // so the sort below runs while the data thread may write and must get by with the
            // forest and the keys.
            const QuietRunHold hold(uint32_t(std::stoul(id)));
            ASSERT_NE(openDatabaseOf(hold.run(), forest), nullptr);
            keys.make(forest, *forest.database, &translator);
        }
        last = sorted(forest, keys);
        for (uint32_t node = 1; node < forest.nodes.size(); ++node)
            forest.node(node).displayNameId = 0;
        expectResults("local count = 0 for i = 1, 50 do count = count + (tree:getNode(i * 7).count or 0) end\n"
                      "return count > 0", {"true"});
        {
            const QuietRunHold hold(uint32_t(std::stoul(id)));
            FindTextMatcher& matcher = findTextMatcherOf(*forest.database);
            // The span names contain neither pattern, so the hits come from the "node" texts, and
            // for "ODE12" only if case is ignored: "node12" matches it, "node99" matches "de99".
            matcher.setPattern(rounds % 2 ? "de99" : "ODE12");
            size_t found = 0;
            for (uint32_t node = 1; node < forest.nodes.size(); ++node) {
                const std::optional<std::string> text = "node" + std::to_string(node);
                found += matcher.matches(findDisplayName(forest.node(node), *forest.database,
                                                         needsSearchableText(forest.node(node)) ? text : std::nullopt,
                                                         &translator), false, false, nullptr);
            }
            EXPECT_GT(found, 0u);
        }
        ++rounds;
    }
    writer.join();
    runtime.close();
    ASSERT_TRUE(waitFor("TelemetryRun.isRunActive(" + id + ") == false"));

    TreeSortKeys finished;
    {
        const QuietRunHold hold(uint32_t(std::stoul(id)));
        finished.make(forest, *forest.database, &translator);
    }
    // The last round's keys must order the nodes just as keys made after the run ended.
    EXPECT_EQ(sorted(forest, finished), last);
    // Without a round begun during the sending, the loop would have met no concurrent writes.
    EXPECT_GT(roundsWhileSending, 0);
}

}
}
