// The call-tree copy: merged and sequence trees with and without hidden metrics, and the whole-run cache.
#include "telemetry/database/ForestChildren.h"
#include "telemetry/queries/CallTreeCache.h"
#include "telemetry/queries/CallTreeCopy.h"
#include "telemetry/queries/StatisticsWalkCounts.h"
#include "telemetry/queries/tests/support/StatisticsRun.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <tuple>

namespace telemetry::testing {
namespace {

// Frame 0 holds a script span whose children meet every hide rule; frames 1 to 3 repeat a small
// script span, and a span from frame 1 into frame 2 holds frame 2's marker, so that frame 2 starts
// inside it. Time categories as in the statistics tests (".rend.gl.swap" is left out when hidden).
class CallTreeRun : public StatisticsRun {
public:
    // Spans are entered by the time they end, so a child comes before the span that holds it:
    // inner.work, the swap, game.update and, after the other children, .zq.doframe.
    CallTreeRun()
    {
        fillRules(db.treeFilterStore, {{".filtered", RuleLiteral::prefix, 1}});
        // The rule's value is the id of ".exit", the name under which .tlm.send appears in trees
        // with hidden metrics.
        db.metricSummaryStore.addRule(".tlm", false, false, {int32_t(id(".exit")), none, none});
        enter(0);
        span("inner.work", 210, 230);
        // Lasts 60 us, 20 of them in inner.work; the tests below tell the 40 us outside the child
        // from the whole 60.
        span(".rend.gl.swap", 200, 260);
        span("game.update", 150, 350);
        span("exit.child", 410, 420);
        span(".tlm.send", 400, 450);
        span("kept.child", 470, 500);
        span(".filtered", 460, 540);
        span("same", 550, 570);
        span("same", 575, 590);
        span(".zq.doframe", 100, 700);
        spanValue("load", 720, 760, 7);
        startFrame(1000);
        smallFrame(1000);
        // Frame 2 is opened by a marker inside "long" where frames 1 and 3 use startFrame, which
        // is what makes that span straddle the frame start.
        mark(".qvx.frame", 2000);
        span("long", 1900, 2100);
        smallFrame(2000);
        startFrame(3000);
        smallFrame(3000);
        startFrame(4000);
        finish();
    }

    // Each small frame has 200 us in .zq.doframe, half of it in game.update.
    void smallFrame(uint64_t start)
    {
        span("game.update", start + 150, start + 250);
        span(".zq.doframe", start + 100, start + 300);
    }

    std::unique_ptr<AggregateMetricForest> tree(int32_t first, int32_t last, const CallTreeOptions& options)
    {
        return copyCallTree(db, first, last, options);
    }
};

constexpr CallTreeOptions merged{};
constexpr CallTreeOptions mergedHidden{false, false, false, true};
// The third flag asks for a sequence tree and the fourth hides detailed metrics; the first two
// stay off in these tests.
constexpr CallTreeOptions sequence{false, false, true, false};
constexpr CallTreeOptions sequenceHidden{false, false, true, true};

// The node at the end of a path of names from the root; 0 when a name is missing.
uint32_t indexAt(const AggregateMetricForest& tree, std::initializer_list<const char*> path)
{
    // An empty path gives the root itself. Once a name is missing the index stays 0 and the
    // remaining names are skipped.
    uint32_t index = tree.getTopLevelNode(0);
    for (const char* name : path)
        if (index != 0)
            index = tree.findChildNamed(index, internString(tree.database->strings, name));
    return index;
}

// The pointer leads into the tree's own nodes, so the tree has to be held in a variable for as
// long as the result is used.
const AggregateMetric* at(const AggregateMetricForest& tree, std::initializer_list<const char*> path)
{
    const uint32_t index = indexAt(tree, path);
    return index == 0 ? nullptr : &tree.node(index);
}

// The names of the children in order, each with its count.
std::string children(const AggregateMetricForest& tree, std::initializer_list<const char*> path)
{
    std::string names;
    forEachChild(tree, indexAt(tree, path), [&](uint32_t child) {
        if (!names.empty())
            names += ' ';
        names += tree.database->strings.getStringOrEmpty(nameIdOf(tree.node(child)));
        // The count shows whether equal neighbours were folded: two separate nodes read "samex1
        // samex1", one merged node "samex2".
        names += "x" + std::to_string(tree.node(child).count);
    });
    return names;
}

std::string dump(AggregateMetricForest& tree)
{
    std::ostringstream out;
    tree.dump(out, "\n", true, false);
    return out.str();
}

TEST(CallTreeCopy, MergedTreesTakeOutLeftOutTimeDropFilteredSpansAndFoldExits)
{
    CallTreeRun run;
    const auto shown = run.tree(0, 0, merged);
    // 600 us of .zq.doframe and 40 us of load.
    EXPECT_EQ(at(*shown, {})->cumulativeTime, 640u);
    EXPECT_EQ(at(*shown, {".zq.doframe", "game.update", ".rend.gl.swap", "inner.work"})->cumulativeTime, 20u);
    EXPECT_EQ(at(*shown, {".zq.doframe", "same"})->count, 2u);

    const auto hidden = run.tree(0, 0, mergedHidden);
    // The own 285 us of .zq.doframe are its 560 less 160, 40, 10, 30 and 35 for game.update,
    // .exit, exit.child, kept.child and same. The 50 us that .filtered spent outside kept.child
    // therefore stay with .zq.doframe.
    const struct {
        std::initializer_list<const char*> path;
        uint64_t cumulative;
        uint64_t own;
    } nodes[] = {
        {{}, 600, 0},  // 640 less the 40 us the swap spends outside its child
        {{".zq.doframe"}, 560, 285},
        {{".zq.doframe", "game.update"}, 160, 140},
        {{".zq.doframe", "game.update", "inner.work"}, 20, 20},
        {{".zq.doframe", ".exit"}, 40, 40},
        {{".zq.doframe", "exit.child"}, 10, 10},
        {{".zq.doframe", "kept.child"}, 30, 30},
        {{"load"}, 40, 40},
    };
    for (const auto& node : nodes) {
        const AggregateMetric* found = at(*hidden, node.path);
        ASSERT_NE(found, nullptr) << node.path.size();
        EXPECT_EQ(found->cumulativeTime, node.cumulative) << node.path.size();
        EXPECT_EQ(found->ownTime, node.own) << node.path.size();
    }
    // A lastChild of 0 means no children: exit.child is moved up beside .exit, whose 40 us are the
    // 50 of .tlm.send less the child's 10.
    EXPECT_EQ(at(*hidden, {".zq.doframe", ".exit"})->lastChild, 0);
    for (const auto& gone : {std::initializer_list<const char*>{".zq.doframe", ".filtered"},
                             {".zq.doframe", ".tlm.send"}, {".zq.doframe", "game.update", ".rend.gl.swap"}})
        EXPECT_EQ(at(*hidden, gone), nullptr);
}

TEST(CallTreeCopy, SequencesOfOneFrameKeepEveryNodeInOrderAndOfMoreFramesOnlyTheRoot)
{
    CallTreeRun run;
    const auto shown = run.tree(0, 0, sequence);
    EXPECT_EQ(at(*shown, {})->cumulativeTime, 640u);
    EXPECT_EQ(children(*shown, {}), ".enterx0 .zq.doframex1 loadx1");
    EXPECT_EQ(children(*shown, {".zq.doframe"}), "game.updatex1 .tlm.sendx1 .filteredx1 samex1 samex1");
    EXPECT_EQ(children(*shown, {"load"}), "loadx0") << "a span with value keeps its value";

    const auto hidden = run.tree(0, 0, sequenceHidden);
    // 640 less the swap's whole 60 us, inner.work included, whereas the merged tree takes off only
    // 40.
    EXPECT_EQ(at(*hidden, {})->cumulativeTime, 580u) << "the left-out span's time is taken off the root only";
    EXPECT_EQ(children(*hidden, {".zq.doframe"}), "game.updatex1 .exitx1 exit.childx1 kept.childx1 samex2");
    // The neighbouring spans of 20 and 15 us become one node when metrics are hidden; the shown
    // sequence above keeps them apart.
    EXPECT_EQ(at(*hidden, {".zq.doframe", "same"})->cumulativeTime, 35u);
    EXPECT_EQ(children(*hidden, {".zq.doframe", "game.update"}), ".rend.gl.swapx1");

    // The span from frame 1 into frame 2 is cut at the frame start in both, and the marker it holds
    // belongs to frame 2 only.
    const auto before = run.tree(1, 1, sequence);
    const auto after = run.tree(2, 2, sequence);
    const AggregateMetric& cutRight = *at(*before, {"long"});
    const AggregateMetric& cutLeft = *at(*after, {"long"});
    // "long" runs from 1900 to 2100, so each frame gets 100 us of it. The marker at 2000 is
    // outside frame 1, which leaves this half without children.
    EXPECT_EQ(std::tuple(cutRight.cumulativeTime, cutRight.leftTruncated, cutRight.rightTruncated, cutRight.lastChild),
              std::tuple(uint64_t(100), false, true, int16_t(0)));
    // The left-cut half starts at the frame's start, 2000, and not at the span's own 1900.
    EXPECT_EQ(std::tuple(cutLeft.cumulativeTime, cutLeft.timeStamp, cutLeft.leftTruncated, cutLeft.rightTruncated),
              std::tuple(uint64_t(100), uint64_t(2000), true, false));
    EXPECT_EQ(children(*after, {"long"}), ".qvx.framex0");

    for (const CallTreeOptions& options : {sequence, sequenceHidden}) {
        const auto longer = run.tree(1, 2, options);
        const AggregateMetric& root = *at(*longer, {});
        EXPECT_EQ(std::tuple(root.count, root.cumulativeTime, root.ownTime, root.lastChild),
                  std::tuple(0u, uint64_t(0), uint64_t(0), int16_t(0)));
    }
}

TEST(CallTreeCopy, TheCacheKeepsOneMergedTreePerHideSettingFromFrameZero)
{
    CallTreeRun run;
    // This reference is read again after each later call, so the test also relies on the entry
    // staying in place while its tree is built and extended.
    CallTreeCache::Entry& cached = callTreeCacheOf(run.db).entry(false);
    run.tree(0, 0, sequence);
    run.tree(1, 3, merged);
    EXPECT_EQ(cached.tree, nullptr) << "sequences and ranges after frame 0 leave it alone";
    run.tree(0, 1, merged);
    EXPECT_EQ(cached.lastFrame, 1);

    // The counter is shared by the runs in this test, so only differences between readings mean
    // anything.
    uint64_t& walked = statisticsWalkCounts().callTreeTopLevelNodes;
    const uint64_t before = walked;
    const std::string extended = dump(*run.tree(0, 3, merged));
    const uint64_t extension = walked - before;
    CallTreeRun fresh;
    fresh.tree(2, 3, merged);
    // The fresh run's walk of frames 2 and 3 is the yardstick. This has to be checked before the
    // next line, whose own walk moves the counter on.
    EXPECT_EQ(extension, walked - before - extension) << "only frames 2 and 3 are walked";
    // The fresh run's earlier request began at frame 2 and left its cache empty, so this tree is
    // built from frame 0 in one go and must equal the extended one.
    EXPECT_EQ(extended, dump(*fresh.tree(0, 3, merged)));
    EXPECT_EQ(cached.lastFrame, 3);

    // The hidden setting starts with an empty entry, which is filled to frame 2 and then extended
    // to 3. The shown setting already reaches frame 3, so its first request asks for less than the
    // cache holds.
    for (const CallTreeOptions& options : {mergedHidden, merged}) {
        CallTreeRun uncached;
        EXPECT_EQ(dump(*run.tree(0, 2, options)), dump(*uncached.tree(0, 2, options))) << options.hideDetailedMetrics;
        EXPECT_EQ(dump(*run.tree(0, 3, options)), dump(*uncached.tree(0, 3, options))) << options.hideDetailedMetrics;
    }
    // Both entries now cover the same frames, so differing texts show that neither setting is
    // served the other's tree.
    EXPECT_NE(dump(*run.tree(0, 3, mergedHidden)), dump(*run.tree(0, 3, merged)));
    EXPECT_EQ(callTreeCacheOf(run.db).entry(true).lastFrame, 3);
}

TEST(CallTreeCopy, IncompleteFramesOfTheRangeMarkTheTree)
{
    CallTreeRun run;
    run.db.forest.incompleteFrames.insert(2);
    // Frame 2 is not in this range, and the call leaves the cache at frame 1. The next two calls
    // depend on that order: one extends over frame 2, the other repeats the range.
    EXPECT_FALSE(run.tree(0, 1, merged)->incompleteData);
    EXPECT_TRUE(run.tree(0, 2, merged)->incompleteData) << "extending the cache over the frame";
    EXPECT_TRUE(run.tree(0, 2, merged)->incompleteData) << "from the cache";
    EXPECT_TRUE(run.tree(2, 2, sequence)->incompleteData);
    // A range the run has no frames for gives a null tree, not an empty one, so a caller has to
    // test the result before reading it.
    EXPECT_EQ(run.tree(5, 5, merged), nullptr);
}

}
}
