// Tests of the in-place transforms and the by-name regrouping of aggregated trees.
#include "telemetry/database/ForestRegrouping.h"
#include "telemetry/database/ForestTransforms.h"
#include "telemetry/database/tests/support/AggregationRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::AggregationRun;

namespace {

// Builds small aggregated trees by hand, runs one transform on them and compares the resulting
// times and child order with worked numbers. Nodes are added with their times written directly, so
// a test can start from values that no real recording would need to produce. Rounding, folding and
// summing change the tree in place, and a later check may rely on what an earlier pass left there.
// Merging by name instead returns a new tree and is run twice on the same source.
class Transforms : public ::testing::Test {
protected:
    // A node named text under parent (a new top-level node when parent is 0).
    uint32_t add(uint32_t parent, const char* text, uint64_t cumulative = 0, uint64_t own = 0)
    {
        uint32_t index;
        if (parent == 0) {
            index = forest.openSpan(0, run.name(text), false);
        } else {
            // Links the node under whichever parent is given, so a test can return to an earlier
            // branch, as when D is added to A after the children of .exit.
            index = forest.newNode(run.name(text), MetricKind::Span);
            forest.appendChildNode(parent, forest.node(parent), index, forest.node(index));
        }
        forest.node(index).cumulativeTime = cumulative;
        forest.node(index).ownTime = own;
        return index;
    }

    // Joins the child names with spaces in visiting order, so a comparison checks order too; a
    // node without children gives an empty string.
    std::string names(const AggregateMetricForest& tree, uint32_t parent)
    {
        std::string text;
        forEachChild(tree, parent, [&](uint32_t child) {
            text += std::string(text.empty() ? "" : " ") + tree.getString(nameIdOf(tree.node(child)));
        });
        return text;
    }

    // Must be declared before forest, which is constructed from its database.
    AggregationRun run;
    AggregateMetricForest forest{run.db};
};

}

TEST_F(Transforms, TimesRoundToWholeMillisecondsHalvesUp)
{
    const uint32_t root = add(0, "root");
    // The last case has a remainder of 605, which would round up, but the next multiple of 1000
    // exceeds 64 bits, so the result stays at the multiple below.
    const struct {
        uint64_t microseconds;
        uint64_t rounded;
    } cases[] = {{1499, 1000}, {1500, 2000}, {499, 0}, {500, 1000}, {0, 0}, {UINT64_MAX - 10, UINT64_MAX / 1000 * 1000}};
    for (const auto& c : cases) {
        forest.node(root).cumulativeTime = c.microseconds;
        forest.node(root).ownTime = c.microseconds;
        roundForestTimesToMilliseconds(forest);
        EXPECT_EQ(forest.node(root).cumulativeTime, c.rounded) << c.microseconds;
        EXPECT_EQ(forest.node(root).ownTime, c.rounded) << c.microseconds;
    }
}

// A folded node stays in place as a leaf, and its former children follow it directly, ahead of its
// later siblings: B and C come before D.
TEST_F(Transforms, FoldingMovesTheChildrenOfNamedNodesIntoTheirParentsLevel)
{
    const uint32_t root = add(0, "root");
    const uint32_t a = add(root, "A");
    const uint32_t exit = add(a, ".exit", 50, 10);
    const uint32_t b = add(exit, "B");
    add(exit, "C");
    add(a, "D");
    const uint32_t last = add(root, ".exit", 30, 5);
    // A folded node inside another: E has to climb two levels, past both .exit nodes, to end up
    // under root.
    const uint32_t inner = add(last, ".exit", 20, 20);
    add(inner, "E");
    foldNamedNodes(run.name(".exit"), forest);
    EXPECT_EQ(names(forest, a), ".exit B C D");
    EXPECT_EQ(names(forest, root), "A .exit .exit E");
    EXPECT_EQ(forest.node(exit).lastChild, 0);
    // With its children gone the node keeps only its own time, so the cumulative time drops from
    // 50 to 10.
    EXPECT_EQ(forest.node(exit).cumulativeTime, 10u);
    EXPECT_EQ(forest.node(last).cumulativeTime, 5u);
    // Folding relinks the child lists but leaves parentId alone, so B still names the node it was
    // recorded under.
    EXPECT_EQ(forest.node(b).parentId, exit);
}

TEST_F(Transforms, OwnAndCumulativeValuesFollowTheTree)
{
    const uint32_t root = add(0, "root", 100);
    const uint32_t f = add(root, "f", 60);
    add(f, "Sprite", 15);
    const uint32_t g = add(f, "g", 25);
    add(g, "Shape", 5);
    add(root, "h", 30);
    sumSubtreeTotals(forest, false);
    // Own time is cumulative time less that of the children: 100 - 60 - 30 = 10 for root and 60 -
    // 15 - 25 = 20 for f.
    EXPECT_EQ(forest.node(root).ownTime, 10u);
    EXPECT_EQ(forest.node(f).ownTime, 20u);
    sumSubtreeTotals(forest, true);
    // With true, leaf children are not subtracted: root loses only f (100 - 60 = 40), and f loses
    // only g (60 - 25 = 35).
    EXPECT_EQ(forest.node(root).ownTime, 40u);
    EXPECT_EQ(forest.node(f).ownTime, 35u);

    // Works from the own times just computed. Leaf time now counts in the leaf and in its parent's
    // own time, so root grows from 100 to 150.
    sumCumulativeFromOwn(forest);
    EXPECT_EQ(forest.node(g).cumulativeTime, 25u + 5u);
    EXPECT_EQ(forest.node(f).cumulativeTime, 35u + 30u + 15u);
    EXPECT_EQ(forest.node(root).cumulativeTime, 40u + 80u + 30u);
}

TEST_F(Transforms, ARecursiveFunctionAddsItsOwnTimeTwiceAndItsCumulativeTimeOnce)
{
    const uint32_t root = add(0, "root", 30, 0);
    const uint32_t f = add(root, "f", 30, 10);
    const uint32_t g = add(f, "g", 20, 5);
    add(g, "f", 15, 15);
    // One scratch serves both merges, so the second must not be affected by what the first left in
    // it.
    RegroupScratch scratch;
    for (const bool withCallers : {false, true}) {
        std::unique_ptr<AggregateMetricForest> merged =
            mergeForestByName(scratch, run.db, forest, withCallers, false);
        const uint32_t mergedRoot = merged->getTopLevelNode(0);
        EXPECT_EQ(names(*merged, mergedRoot), "f g");
        const uint32_t groupF = merged->findChildNamed(mergedRoot, run.name("f"));
        // Both calls of f add their own time, 10 + 15 = 25, but the inner 15 of cumulative time
        // already lies within the outer 30.
        EXPECT_EQ(merged->node(groupF).ownTime, 25u);
        EXPECT_EQ(merged->node(groupF).cumulativeTime, 30u);
        EXPECT_EQ(names(*merged, groupF), "");
        const uint32_t groupG = merged->findChildNamed(mergedRoot, run.name("g"));
        // Only withCallers gives g a child here; f stays empty in both modes although its inner
        // call lies under g.
        EXPECT_EQ(names(*merged, groupG), withCallers ? "f" : "");
    }
}
