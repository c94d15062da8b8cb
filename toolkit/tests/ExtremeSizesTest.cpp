// Sizes no window shows: rectangles that are no number, infinite or beyond 2^31 pixels, very deep node trees,
// controls far larger than their window, and scroll bars over the whole range of floats.
#include "toolkit/tests/SceneScript.h"
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/controls/UI_ScrollBar.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace toolkit_tests {
namespace {

using qelcore::geom::kPixelLimit;
using qelcore::geom::Rect32;
using qelcore::geom::RoundOutwards;

// Compares false with everything, itself included, so a range check written as a plain comparison
// can let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Pairs a float rectangle with the whole-pixel one expected for it, both given as left, top, width
// and height.
struct RoundCase {
    RectF rect;
    Rect32 outwards;
};

TEST(ExtremeSizes, RoundingOutwardsClampsEdgesAndGivesNoNumberNoArea)
{
    // Edges are rounded, not sizes: left 0.5 and width 10 end at 10.5, so the pixels run from 0 to
    // 11 and the width is 11. Clamping works on edges too: at left 3e9 both edges land on
    // kPixelLimit, which leaves width 0. From minus infinity, an infinite width gives a right edge
    // that is no number, hence no area.
    const RoundCase cases[] = {
        {{0.5f, -0.5f, 10, 10}, {0, -1, 11, 11}},
        {{0, 0, kNaN, 20}, {0, 0, 0, 0}},
        {{kNaN, 5, 10, 10}, {0, 5, 0, 0}},
        {{0, 0, kInf, 20}, {0, 0, kPixelLimit, 20}},
        {{-kInf, 0, kInf, 20}, {-kPixelLimit, 0, 0, 0}},
        {{0, 0, 3e9f, 100}, {0, 0, kPixelLimit, 100}},
        {{-3e9f, -3e9f, 6e9f, 6e9f}, {-kPixelLimit, -kPixelLimit, 2 * kPixelLimit, 2 * kPixelLimit}},
        {{3e9f, 0, 10, 10}, {kPixelLimit, 0, 0, 10}},
        {{0, 0, -5, 10}, {0, 0, 0, 0}},
    };
    for (const RoundCase& c : cases) {
        const Rect32 rounded = RoundOutwards(c.rect);
        EXPECT_EQ(rounded, c.outwards) << c.rect.left << ' ' << c.rect.top << ' ' << c.rect.width << ' ' << c.rect.height;
        // The sum is formed in 64 bits so that the check itself cannot overflow with an edge or a
        // width near the limit.
        EXPECT_EQ(rounded.Right(), static_cast<int64_t>(rounded.left) + rounded.width);
    }
    // Whole-pixel frames of nodes clamp the same way.
    const auto node = childView(*shownWindow(100, 100), RectF(-3e9f, kNaN, 3e9f, kInf));
    // The right edge is -3e9 + 3e9 = 0, so clamping the left edge leaves a width of kPixelLimit.
    // Unlike in the table above, a top that is no number counts as 0 here and does not take the
    // area away.
    EXPECT_EQ(node->UI_GetLocalRect(true), Rect32(-kPixelLimit, 0, kPixelLimit, kPixelLimit));
}

// Each entry is a name, a script with one command per line, and the output wanted. A hit prints
// the point asked for, the name of what lies there and the point in its own coordinates; here the
// two points agree because everything starts at 0, 0.
const SceneCase kScenes[] = {
    {"WindowBeyondTwoToTheThirtyOne", "window 3e9 200\nnode a window 0 0 50 50\nhit 5 5", "hit 5.00 5.00 a 5.00 5.00\n"},
    {"SplitterBeyondTwoToTheThirtyOne", "window 300 200\ncontrol s window splitter 0 0 3e9 100 0\nhit 5 5",
     "hit 5.00 5.00 s.a 5.00 5.00\n"},
    {"ScrollViewContentBeyondTwoToTheThirtyOne",
     "window 300 200\ncontrol v window scrollview 0 0 300 200 6 3e9 100\nhit 5 5", "hit 5.00 5.00 v.c 5.00 5.00\n"},
};

// The name of each SceneCase becomes part of a test's name, so it may hold only letters and digits
// and must not occur twice.
class ExtremeScenes : public testing::TestWithParam<SceneCase> {};

// Feeds the script to a Scene line by line and compares everything it wrote, so an unexpected
// extra message fails as well as a wrong hit.
TEST_P(ExtremeScenes, RunAndHitAsAnyOther)
{
    std::ostringstream out;
    toolkit::scene::Scene scene(out);
    std::istringstream lines(GetParam().script);
    for (std::string line; std::getline(lines, line);)
        scene.Run(line);
    EXPECT_EQ(out.str(), GetParam().expected);
    // The picture is not looked at: the point is that painting content of this size gets to its
    // end.
    widgetOf(scene.Window())->grab();
}

INSTANTIATE_TEST_SUITE_P(Toolkit, ExtremeScenes, testing::ValuesIn(kScenes),
                         [](const testing::TestParamInfo<SceneCase>& param) { return param.param.name; });

// A node that fills itself red.
class Filled : public UI_SubView {
public:
    // The red goes down before the base class draws, so that anything the base class adds lies on
    // top of it.
    void UI_Draw(qelui::vellam::Vellam& context) override
    {
        context.GetSurface()->FillRect(UI_GetLocalRectF(), {1, 0, 0, 1});
        UI_SubView::UI_Draw(context);
    }
};

// The parent holds a reference of its own after ChildPushBack, so a caller may drop the returned
// pointer and the node lives on in the tree.
boost::intrusive_ptr<Filled> filled(UI_Node& parent, const RectF& frame)
{
    boost::intrusive_ptr<Filled> node(new Filled);
    node->UI_SetLocalRectF(frame);
    parent.ChildPushBack(node);
    return node;
}

TEST(ExtremeSizes, NodesOfAnyFiniteSizePaintWhatShowsAndOthersNothing)
{
    const auto window = shownWindow(100, 100);
    // Each of these frames covers pixel (5, 5), whether its far edge lies within the pixel limit
    // or far beyond it, and whether it starts just outside the window or at -3e9.
    for (const RectF& frame : {RectF(-10, 0, 2e9f, 50), RectF(-10, 0, 3e9f, 50), RectF(-10, 0, 1e30f, 50),
                               RectF(-3e9f, 0, 6e9f, 50), RectF(0, -3e9f, 50, 6e9f)}) {
        const auto node = filled(*window, frame);
        EXPECT_EQ(grab(*window).pixelColor(5, 5), QColor(Qt::red)) << frame.left << ' ' << frame.top;
        // Without the removal the red of this node would still be there for the next frame, which
        // would then pass without painting anything.
        window->ChildRemove(node.get());
    }
    // These nodes all stay in the window, so the one look below judges them together: if any of
    // them painted at (5, 5), it would be red. An infinite width counts as nothing here, although
    // RoundOutwards clamps it.
    for (const RectF& frame : {RectF(0, 0, kNaN, 20), RectF(0, 0, kInf, 20), RectF(kNaN, 0, 50, 50)})
        filled(*window, frame);
    EXPECT_NE(grab(*window).pixelColor(5, 5), QColor(Qt::red));
}

// Each level clips to itself: the painter's saved states must not grow with the clips above them.
TEST(ExtremeSizes, DeepNodeTreesPaintWithoutOverflowingTheStackOrCopyingPerLevel)
{
    const auto window = shownWindow(100, 100);
    UI_Node* parent = window.get();
    // The raw pointer stays good because each parent owns its child. Every other level is shifted
    // by 0.001, so neighbouring clips differ slightly; over 10000 levels that adds up to 5000 *
    // 0.001 = 5 pixels, and (50, 50) is still inside the deepest node.
    for (int depth = 0; depth < 10000; ++depth)
        parent = filled(*parent, RectF(depth % 2 ? 0.0f : 0.001f, 0, 100, 100)).get();
    EXPECT_EQ(grab(*window).pixelColor(50, 50), QColor(Qt::red));
    // Hit testing has to come down through all the levels as well, and answers with the innermost
    // node.
    EXPECT_EQ(window->UI_FindNodeAt(PointF(50, 50)), parent);
}

TEST(ExtremeSizes, ControlsFarLargerThanTheirWindowPaintOnlyWhatShows)
{
    const auto window = shownWindow(300, 200);
    boost::intrusive_ptr<qelui::controls::UI_Popup> popup(new qelui::controls::UI_Popup);
    popup->AddItem(u"one");
    // The height is 2^24 + 1, the first whole number that a float cannot hold exactly; it is
    // stored as 16777216.
    popup->UI_SetLocalRectF(RectF(0, 0, 100, 16777217));
    window->ChildPushBack(popup);
    // The image must have the window's size, not the popup's. Of the two pixels compared below, x
    // = 50 lies within the popup's width of 100 and x = 250 outside it.
    const QImage image = grab(*window);
    EXPECT_EQ(image.size(), QSize(300, 200));
    // The popup's face shows (not the window's background) where it lies, and nothing beyond it.
    EXPECT_NE(image.pixelColor(50, 100), image.pixelColor(250, 100));
}

TEST(ExtremeSizes, ScrollBarsOverTheWholeRangeOfFloatsKeepFiniteValuesAndTheirSpan)
{
    const auto window = shownWindow(300, 200);
    boost::intrusive_ptr<qelui::controls::UI_ScrollBar> bar(new qelui::controls::UI_ScrollBar(
        qelui::controls::UI_ScrollBar::kScrollX));
    bar->UI_SetLocalRectF(RectF(0, 0, 300, 15));
    window->ChildPushBack(bar);
    // The length of this extent, FLT_MAX - (-FLT_MAX), is infinity in float arithmetic, so a bar
    // that simply subtracted would go on to compute with infinities.
    bar->SetExtent({-FLT_MAX, FLT_MAX});
    bar->SetValue({0, 1e38f});
    // Thumb drags to either end and back, and infinite extents.
    for (const int to : {299, 0, 150}) {
        QTest::mousePress(widgetOf(*window), Qt::LeftButton, Qt::NoModifier, QPoint(150, 7));
        QTest::mouseMove(widgetOf(*window), QPoint(to, 7));
        QTest::mouseRelease(widgetOf(*window), Qt::LeftButton, Qt::NoModifier, QPoint(to, 7));
        const auto value = bar->GetValue();
        EXPECT_TRUE(std::isfinite(value.first) && std::isfinite(value.second)) << to;
        // A drag may move the two ends of the value but must keep their distance, even where the
        // thumb is pushed against an end of the bar.
        EXPECT_FLOAT_EQ(value.second - value.first, 1e38f) << to;
    }
    bar->SetExtent({-kInf, kInf});
    // Infinite input must not be stored as it is: subtracting one infinity from another gives no
    // number, which would then spread to the thumb's position.
    bar->SetValue({-kInf, kInf});
    EXPECT_TRUE(std::isfinite(bar->GetValue().first) && std::isfinite(bar->GetValue().second));
    EXPECT_TRUE(std::isfinite(bar->GetValueRange().second));
}

}
}
