// Geometry and lazy layout: bindings follow size changes, answers are exact and the same before and after showing.
#include "toolkit/tests/ToolkitTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace toolkit_tests;

// Checks how children are placed when their parent changes size, when they are added late and when
// the tree is edited. The table of BindingCase values feeds one parameterised test, which resizes
// a parent and compares the child's rectangle; the other tests build small trees of their own.
// Layout is lazy: a resize is recorded and carried out when geometry is asked for, so the order of
// resizing, adding and asking matters throughout.
struct BindingCase {
    uint8_t binding;
    RectF expected;  // a child at (10, 10, 20, 20) after its parent grew from 100 x 100 to 150 x 130
};

// GoogleTest finds this by argument lookup when it names a case. The cast makes the byte print as
// a number and not as a character.
void PrintTo(const BindingCase& bindingCase, std::ostream* out) { *out << "binding " << int(bindingCase.binding); }

class LayoutBindings : public testing::TestWithParam<BindingCase> {};

TEST_P(LayoutBindings, MoveOrStretchChildrenWithTheirParent)
{
    boost::intrusive_ptr<UI_SubView> parent(new UI_SubView);
    parent->UI_SetLocalRectF(RectF(0, 0, 100, 100));
    const auto child = childView(*parent, RectF(10, 10, 20, 20));
    child->UI_SetLayoutBinding(GetParam().binding);
    parent->UI_SetLocalRectF(RectF(0, 0, 150, 130));
    EXPECT_EQ(child->UI_GetLocalRectF(true), GetParam().expected);
}

using L = UI_Node::LayoutBindingFlags;
// The parent grows by 50 and 30. Bound right and bottom, the child moves to 10 + 50 and 10 + 30;
// bound on four sides, it grows to 20 + 50 by 20 + 30; unbound, it moves by half the growth, to 10
// + 25 and 10 + 15.
INSTANTIATE_TEST_SUITE_P(Toolkit, LayoutBindings, testing::Values(
    BindingCase{L::kBindLeft | L::kBindTop, RectF(10, 10, 20, 20)},
    BindingCase{L::kBindRight | L::kBindBottom, RectF(60, 40, 20, 20)},
    BindingCase{L::kBindLeft | L::kBindRight | L::kBindTop | L::kBindBottom, RectF(10, 10, 70, 50)},
    BindingCase{0, RectF(35, 25, 20, 20)}));

TEST(Layout, AnswersBeforeTheFirstShowEqualThoseAfter)
{
    const auto build = [](OS_Window& window) {
        const auto panel = childView(window, RectF(5, 5, 100, 60));
        panel->UI_SetLayoutBinding(0x0F);
        const auto inner = childView(*panel, RectF(10.25f, 20.5f, 30.125f, 10));
        inner->UI_SetLayoutBinding(UI_Node::kBindRight | UI_Node::kBindTop);
        window.UI_SetLocalRectF(RectF(0, 0, 300.5f, 200.25f));
        return inner;
    };
    const auto geometry = [](UI_Node& node) {
        return std::make_tuple(node.UI_GetLocalRectF(true), node.UI_LocalToGlobalF(PointF(1.5f, 2.25f)),
                               node.UI_GlobalToLocalF(RectF(200, 30, 4, 4)));
    };
    boost::intrusive_ptr<OS_Window> hidden(new OS_Window);
    hidden->UI_SetLocalRectF(RectF(0, 0, 200, 100));
    // Asked of a window that was never shown; the second window is shown and grabbed before the
    // same questions.
    const auto before = geometry(*build(*hidden));

    boost::intrusive_ptr<OS_Window> shown(new OS_Window);
    shown->UI_SetLocalRectF(RectF(0, 0, 200, 100));
    shown->UI_Show(true);
    const auto inner = build(*shown);
    grab(*shown);
    EXPECT_EQ(geometry(*inner), before);
    // The window grows by 100.5, the panel stretches with it, and the right-bound child moves from
    // 10.25 to 110.75. These fractions are exact in binary, so plain equality holds.
    EXPECT_EQ(std::get<0>(before), RectF(110.75f, 20.5f, 30.125f, 10));
    // Sums the panel's origin, the child's and the point: 5 + 110.75 + 1.5 across, 5 + 20.5 + 2.25
    // down.
    EXPECT_EQ(std::get<1>(before), PointF(117.25f, 27.75f));
}

TEST(Layout, ChildAddedAfterAResizeIsNotMovedByIt)
{
    boost::intrusive_ptr<UI_SubView> parent(new UI_SubView);
    parent->UI_SetLocalRectF(RectF(0, 0, 100, 100));
    const auto first = childView(*parent, RectF(0, 0, 10, 10));
    first->UI_SetLayoutBinding(UI_Node::kBindRight);
    parent->UI_SetLocalRectF(RectF(0, 0, 200, 100));
    const auto late = childView(*parent, RectF(0, 0, 10, 10));
    late->UI_SetLayoutBinding(UI_Node::kBindRight);
    // The growth by 100 came before this child, so it must not be applied to it, though its
    // binding equals that of the first.
    EXPECT_EQ(late->UI_GetLocalRectF(true).left, 0.0f);
    EXPECT_EQ(first->UI_GetLocalRectF(true).left, 100.0f);
}

TEST(Layout, SizeChangesAreToldOnceLayoutRuns)
{
    boost::intrusive_ptr<UI_SubView> parent(new UI_SubView);
    parent->UI_SetLocalRectF(RectF(0, 0, 100, 100));
    const auto child = childView(*parent, RectF(0, 0, 10, 10));
    child->UI_SetLayoutBinding(0x0F);
    int told = 0;
    child->UI_SetSizeChangedNotification([&] { ++told; });
    parent->UI_SetLocalRectF(RectF(0, 0, 120, 100));
    parent->UI_SetLocalRectF(RectF(0, 0, 140, 100));
    EXPECT_EQ(told, 0);
    // Asking for the rectangle runs the pending layout: 10 + 20 + 20 gives 50, and both resizes
    // are told as one change.
    EXPECT_EQ(child->UI_GetLocalRectF().width, 50.0f);
    EXPECT_EQ(told, 1);
}

TEST(Layout, ArrangementViewStacksShownChildren)
{
    boost::intrusive_ptr<UI_ArrangementView> column(new UI_ArrangementView);
    column->UI_SetLocalRectF(RectF(0, 0, 80, 100));
    const auto a = childView(*column, RectF(5, 5, 10, 12));
    const auto hidden = childView(*column, RectF(0, 0, 10, 30));
    hidden->UI_Show(false);
    const auto b = childView(*column, RectF(0, 50, 10, 8));
    column->UI_LayoutChildren(PointF(), PointF());
    // Shown children get the column's width and keep their own height, whatever their position
    // was. The hidden one leaves no gap, so the second starts at 12.
    EXPECT_EQ(a->UI_GetLocalRectF(true), RectF(0, 0, 80, 12));
    EXPECT_EQ(b->UI_GetLocalRectF(true), RectF(0, 12, 80, 8));
}

TEST(Layout, TreeEditsKeepParentsRight)
{
    boost::intrusive_ptr<UI_SubView> a(new UI_SubView), b(new UI_SubView);
    const auto child = childView(*a, RectF(0, 0, 1, 1));
    const auto second = childView(*a, RectF(0, 0, 1, 1));
    // Adding a child that already has a parent moves it, which leaves one child in the first view.
    b->ChildPushBack(child);
    EXPECT_EQ(child->UI_GetParentNode(), b.get());
    EXPECT_EQ(a->ChildSize(), 1u);
    a->ChildPushBack(b);
    EXPECT_EQ(child->UI_GetRootNode(), a.get());
    a->ChildMove(0, 1);
    EXPECT_EQ(a->ChildGet(1), second.get());
    // Index 5 does not exist, so the order stays as ChildMove left it.
    a->ChildSwapOrder(0, 5);
    EXPECT_EQ(a->ChildGet(0), b.get());
    a->DeleteChildren();
    // The local pointer keeps this view alive after its removal; it becomes the root of its own
    // subtree.
    EXPECT_EQ(b->UI_GetParentNode(), nullptr);
    EXPECT_EQ(child->UI_GetRootNode(), b.get());
}

}
