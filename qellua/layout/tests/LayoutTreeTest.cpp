// The layout tree: sibling order, walks that skip hidden subtrees, removal of nodes and ranges, and the node count.
#include "qellua/layout/LayoutSolver.h"
#include "qellua/layout/LayoutTree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using morvane::LayoutNode;
using morvane::LayoutTree;
using morvane::LayoutView;

// Names each view by its indent, so that a walk can be read back as a string.
LayoutNode* Add(LayoutTree& tree, LayoutNode* parent, char name, bool first = false)
{
    LayoutView view;
    view.attributes.indent = name;
    return tree.Insert(parent, std::move(view), first);
}

std::string Preorder(const LayoutTree& tree)
{
    std::string names;
    tree.ForEachPreorder([&](LayoutNode& node) { names += char(node.view.attributes.indent); });
    return names;
}

std::string Postorder(const LayoutTree& tree)
{
    std::string names;
    tree.ForEachPostorder([&](LayoutNode& node) { names += char(node.view.attributes.indent); });
    return names;
}

TEST(LayoutTree, KeepsSiblingsInOrderOfAdditionOrInFrontWhenAddedFirst)
{
    LayoutTree tree;
    LayoutNode* const r = Add(tree, nullptr, 'r');
    Add(tree, r, 'a');
    Add(tree, r, 'b');
    Add(tree, r, 'c');
    LayoutNode* const f = Add(tree, nullptr, 'f');
    // x finds an empty list and becomes both its ends; y and z then each go in front, which leaves
    // z, y, x.
    Add(tree, f, 'x', true);
    Add(tree, f, 'y', true);
    Add(tree, f, 'z', true);
    // The walk goes on from r's subtree to the second top-level node f.
    EXPECT_EQ(Preorder(tree), "rabcfzyx");
    EXPECT_EQ(Postorder(tree), "abcrzyxf");
}

TEST(LayoutTree, WalksSkipAHiddenSubtreeUntilShownAgain)
{
    LayoutTree tree;
    LayoutNode* const r = Add(tree, nullptr, 'r');
    LayoutNode* const g = Add(tree, r, 'g');
    Add(tree, Add(tree, g, 'h'), 'i');
    Add(tree, r, 'j');
    // Only g's own flag changes; h and i drop out of the walks because they are reached through g.
    g->view.visible = false;
    EXPECT_EQ(Preorder(tree), "rj");
    EXPECT_EQ(Postorder(tree), "jr");
    EXPECT_EQ(LayoutTree::FirstChild(*r)->view.attributes.indent, 'j');
    // j is the last child and only the hidden g stands before it, so the backward skip runs off
    // the list.
    EXPECT_EQ(LayoutTree::PreviousSibling(*LayoutTree::LastChild(*r)), nullptr);
    g->view.visible = true;
    EXPECT_EQ(Preorder(tree), "rghij");
    EXPECT_EQ(Postorder(tree), "ihgjr");
}

TEST(LayoutTree, RemovalReturnsThePositionAfterAndKeepsTheCount)
{
    LayoutTree tree;
    LayoutNode* const r = Add(tree, nullptr, 'r');
    LayoutNode* const a = Add(tree, r, 'a');
    Add(tree, a, 'b');
    // Goes in front of a, so r's children end up as c, a(b), d.
    Add(tree, r, 'c', true);
    Add(tree, r, 'd');
    EXPECT_EQ(tree.Count(), 5u);

    const morvane::LayoutPosition afterA = tree.Remove(a);
    EXPECT_EQ(afterA.node->view.attributes.indent, 'd');
    EXPECT_EQ(afterA.edge, morvane::Edge::Opening);
    // b went with a, so 5 nodes become 3.
    EXPECT_EQ(tree.Count(), 3u);
    // d is the last sibling, so the position after it is r's closing edge, even though c is still
    // there.
    const morvane::LayoutPosition afterLast = tree.Remove(afterA.node);
    EXPECT_EQ(afterLast.node, r);
    EXPECT_EQ(afterLast.edge, morvane::Edge::Closing);
    EXPECT_EQ(Preorder(tree), "rc");

    tree.Clear();
    EXPECT_EQ(tree.Count(), 0u);
    EXPECT_TRUE(tree.Empty());
    // A cleared tree must take new nodes like a fresh one. The inner call runs first and makes s
    // the parent of t.
    Add(tree, Add(tree, nullptr, 's'), 't');
    EXPECT_EQ(tree.Count(), 2u);
    EXPECT_EQ(Preorder(tree), "st");
}

TEST(LayoutTree, RemovesARangeOfSiblingsUpToItsEnd)
{
    using morvane::Edge;
    using morvane::LayoutPosition;
    // The tree r(a(b) c d e) s; positions are named by their node, "R" and "T" being the closing edges of r and of
    // the top, and "-" no position.
    struct Case {
        const char* name;
        char first;
        char end;
        // Names left in pre-order; as no node is hidden, the length is also the expected count.
        const char* left;
        char after;
    };
    // In the case from d to a, the end lies before the start and is never met, so d and e both go
    // and the position after them is r's closing edge.
    const Case cases[] = {
        {"two siblings in the middle", 'c', 'e', "rabes", 'e'},
        {"a sibling with its subtree", 'a', 'c', "rcdes", 'c'},
        {"empty range", 'c', 'c', "rabcdes", 'c'},
        {"to the parent's closing edge", 'a', 'R', "rs", 'R'},
        {"end that is an earlier sibling runs to the last", 'd', 'a', "rabcs", 'R'},
        {"end that is no position runs to the last", 'c', '-', "rabs", 'R'},
        {"starting on a closing edge", 'R', 'e', "rabcdes", 'R'},
        {"no start", '-', 'e', "rabcdes", '-'},
        {"the whole top level", 'r', 'T', "", 'T'},
        {"top level up to its last node", 'r', 's', "s", 's'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own tree, since the removal destroys nodes.
        LayoutTree tree;
        LayoutNode* const r = Add(tree, nullptr, 'r');
        LayoutNode* const a = Add(tree, r, 'a');
        Add(tree, a, 'b');
        // Initializers in braces run from left to right, so c, d and e are added in that order. b
        // is left out of the array, so no case can name it.
        LayoutNode* const nodes[] = {r, a, Add(tree, r, 'c'), Add(tree, r, 'd'), Add(tree, r, 'e'),
                                     Add(tree, nullptr, 's')};
        const auto position = [&](char name) {
            if (name == 'R')
                return LayoutPosition{r, Edge::Closing};
            if (name == 'T')
                return LayoutPosition{nullptr, Edge::Closing};
            for (LayoutNode* node : nodes)
                if (node->view.attributes.indent == name)
                    return LayoutPosition{node, Edge::Opening};
            // "-" matches no node and gives the default position, which differs from "T" only in
            // its edge.
            return LayoutPosition{};
        };
        // Must be looked up before the removal: position reads the nodes, and some of them are
        // freed by it.
        const LayoutPosition expected = position(c.after);
        const LayoutPosition after = tree.Remove(position(c.first), position(c.end));
        EXPECT_EQ(Preorder(tree), c.left);
        EXPECT_EQ(tree.Count(), std::string(c.left).size());
        EXPECT_EQ(after.node, expected.node);
        // The node alone would not tell "-" from "T", as both have none.
        EXPECT_EQ(after.edge, expected.edge);
    }
}

TEST(LayoutTree, DeepTreesAreWalkedAndDestroyedWithoutRecursion)
{
    LayoutTree tree;
    LayoutNode* node = nullptr;
    // Each node becomes the only child of the one before, which makes a single chain 200000 levels
    // deep.
    for (int depth = 0; depth < 200000; ++depth)
        node = Add(tree, node, 'n');
    std::size_t visited = 0;
    tree.ForEachPostorder([&](LayoutNode&) { ++visited; });
    EXPECT_EQ(visited, 200000u);
    // The whole chain hangs from one top-level node, so a single Destroy call has to take it down.
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0u);
}

TEST(LayoutSolver, ViewThatIsNoContainerIsAnItem)
{
    morvane::LayoutSolver solver;
    morvane::LayoutAttributes row;
    row.placement = morvane::Placement::Row;
    const auto container = solver.AddView({}, row, true, nullptr);
    // Gets the same Row attributes as its parent; only the container flag differs, and that alone
    // turns it into an Item.
    const auto leaf = solver.AddView(container, row, false, nullptr);
    EXPECT_EQ(container.node->view.attributes.placement, morvane::Placement::Row);
    EXPECT_EQ(leaf.node->view.attributes.placement, morvane::Placement::Item);
    EXPECT_EQ(solver.Count(), 2u);
    // Without placeables both views measure zero, and the lengths of 0 ask for what the root
    // needs.
    EXPECT_EQ(solver.Solve(0, 0, 0), morvane::LayoutSolver::Size(0, 0));
}

} // namespace
