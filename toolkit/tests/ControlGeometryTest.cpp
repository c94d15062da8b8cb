// The exact geometry of scroll bars, sliders, knobs and splitters, and degenerate values that must paint without a
// division by zero or a number that is none.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/controls/UI_HotTextNumber.h"
#include "toolkit/qelui/controls/UI_Knob.h"
#include "toolkit/qelui/controls/UI_ListBox.h"
#include "toolkit/qelui/controls/UI_ProgressBar.h"
#include "toolkit/qelui/controls/UI_Slider.h"
#include "toolkit/qelui/controls/UI_SplitterView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace toolkit_tests {
namespace {

using namespace qelui::controls;

// Checks the arithmetic behind scroll bars and sliders with worked numbers, then paints a window
// of controls whose values or sizes leave nothing to divide by. The scroll bar cases feed a plain
// geometry object, without a window, and compare its track, thumb and drag results. The next tests
// set extents, values and frames on real controls and read back what was kept. The last one fills
// the window first, paints it in one grab and then checks that the stored values are still finite
// and in range.
struct BarCase {
    float length;
    bool arrows;
    float lo, hi, first, last;
    float track, thumb, thumbStart, afterDrag;
};

// With arrows the track loses 15 pixels at both ends: 200 gives 170. The thumb is the track times
// span over extent, 170 x 10 / 100 = 17, but at least 16 where the track allows it. The start
// covers the remaining 153 pixels in proportion, so a first value of 90 out of a possible 90 sits
// at 15 + 153.
TEST(ScrollBarGeometry, PartsFollowTheRules)
{
    // afterDrag: the first value after dragging the thumb 10 pixels from the pair's start.
    const BarCase cases[] = {
        {200, true, 0, 100, 0, 10, 170, 17, 15, 10 * 90 / 153.0f},
        {200, true, 0, 100, 90, 100, 170, 17, 15 + 153, 90 + 10 * 90 / 153.0f},
        {200, false, 0, 1000, 500, 501, 200, 16, 0.5f / 0.999f * 184 / 1, 500 + 10 * 999 / 184.0f},
        {100, true, -50, 50, -50, 50, 70, 70, 15, -50},   // the span fills the extent: a full thumb, no room
        {100, true, 3, 3, 3, 3, 70, 70, 15, 3},           // an empty extent
        {20, true, 0, 10, 0, 1, 0, 0, 15, 0},              // shorter than its arrows
        {10, false, 0, 100, 0, 1, 10, 10, 0, 0},           // a track shorter than the least thumb
    };
    for (const BarCase& c : cases) {
        const ScrollBarGeometry g{c.length, c.arrows, c.lo, c.hi, c.first, c.last};
        SCOPED_TRACE(testing::Message() << c.length << ' ' << c.lo << ".." << c.hi << ' ' << c.first);
        EXPECT_FLOAT_EQ(g.Track(), c.track);
        EXPECT_FLOAT_EQ(g.Thumb(), c.thumb);
        // The start and the drag result come from quotients, so they get a fixed tolerance instead
        // of the few rounding steps that EXPECT_FLOAT_EQ allows.
        EXPECT_NEAR(g.ThumbStart(), c.thumbStart, 1e-3);
        // Ten pixels move the value by 10 x 90 / 153, about 5.88, in the first case. Where the
        // thumb fills the track there is no room to divide by, and the first value must come back
        // unchanged.
        EXPECT_NEAR(g.FirstAfterDrag(c.first, 10), c.afterDrag, 1e-3);
    }
}

TEST(ScrollBar, ValueRangeIsTheStartsThePairCanTake)
{
    boost::intrusive_ptr<UI_ScrollBar> bar(new UI_ScrollBar(UI_ScrollBar::kScrollY));
    bar->SetExtent({10, 110});
    bar->SetValue({20, 45});
    // The pair spans 25, so its start can go no higher than 110 - 25 = 85.
    EXPECT_EQ(bar->GetValueRange(), (std::pair<float, float>(10, 85)));
    // A pair with a NaN in it is refused whole, and the earlier pair stays.
    bar->SetValue({std::nanf(""), 1});
    EXPECT_EQ(bar->GetValue(), (std::pair<float, float>(20, 45)));
    // An extent whose end lies below its start collapses onto the start, and the value pair is
    // pulled to that point with it.
    bar->SetExtent({50, 0});
    EXPECT_EQ(bar->GetExtent(), (std::pair<float, float>(50, 50)));
    EXPECT_EQ(bar->GetValue(), (std::pair<float, float>(50, 50)));
    EXPECT_EQ(bar->GetValueRange(), (std::pair<float, float>(50, 50)));
}

TEST(Slider, ValueFromThePointAndItsEnds)
{
    boost::intrusive_ptr<UI_Slider> slider(new UI_Slider(5));
    slider->UI_SetLocalRectF(RectF(0, 0, 20, 210));
    slider->SetExtent({-1, 1});
    // Five pixels at both ends are no travel, which leaves 200 of 210. At y = 105 the value is
    // halfway, (205 - 105) / 200 = 0.5, hence 0; y = 0 lies beyond the travel and is clamped to 1.
    EXPECT_DOUBLE_EQ(slider->ValueAt(PointF(10, 205)), -1);
    EXPECT_DOUBLE_EQ(slider->ValueAt(PointF(10, 105)), 0);
    EXPECT_DOUBLE_EQ(slider->ValueAt(PointF(10, 0)), 1);
    // A length of 8 is less than the two margins together, so no travel is left and the low end is
    // the answer.
    slider->UI_SetLocalRectF(RectF(0, 0, 20, 8));
    EXPECT_DOUBLE_EQ(slider->ValueAt(PointF(10, 4)), -1);
}

// A window of controls holding degenerate values, painted: the sanitizers watch the arithmetic.
TEST(DegenerateValues, PaintWithoutDivisionByZeroOrNaN)
{
    boost::intrusive_ptr<OS_Window> window = shownWindow(400, 300);
    const auto add = [&](UI_Node* node, const RectF& frame) {
        node->UI_SetLocalRectF(frame);
        window->ChildPushBack(node);
    };
    boost::intrusive_ptr<UI_ScrollBar> empty(new UI_ScrollBar);
    empty->SetExtent({5, 5});
    add(empty.get(), RectF(0, 0, 100, 15));
    boost::intrusive_ptr<UI_ScrollBar> tiny(new UI_ScrollBar(UI_ScrollBar::kScrollY));
    add(tiny.get(), RectF(0, 20, 15, 4));
    boost::intrusive_ptr<UI_ProgressBar> none(new UI_ProgressBar);
    // A total of zero would be the divisor of the filled share.
    none->SetProgress(7, 0);
    add(none.get(), RectF(0, 30, 100, 10));
    boost::intrusive_ptr<UI_ProgressBar> over(new UI_ProgressBar);
    over->SetProgress(0xFFFFFFFFu, 3);
    add(over.get(), RectF(0, 45, 100, 10));
    boost::intrusive_ptr<UI_Knob> knob(new UI_Knob);
    // The maximum lands below the minimum; the range then closes at 4, which is why setting 100
    // reads back as 4 further down.
    knob->SetMinValue(4);
    knob->SetMaxValue(-4);
    knob->SetValue(100);
    add(knob.get(), RectF(110, 0, 0, 0));
    boost::intrusive_ptr<UI_Slider> huge(new UI_Slider);
    // The width of this extent, high minus low, overflows a double to infinity, so a share
    // computed from it directly could become NaN.
    huge->SetExtent({-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()});
    huge->SetValue(std::numeric_limits<double>::max());
    add(huge.get(), RectF(110, 60, 100, 20));
    boost::intrusive_ptr<UI_Slider> flat(new UI_Slider);
    flat->SetExtent({2, 2});
    add(flat.get(), RectF(110, 90, 100, 20));
    // The bar is 6 pixels thick but the frame only 4 wide, so the first pane must end up 0 wide
    // and not negative.
    boost::intrusive_ptr<UI_SplitterView> splitter(new UI_SplitterView(0, 0.5f, 6));
    splitter->SetTopLeftView(new UI_SubView);
    add(splitter.get(), RectF(220, 0, 4, 4));
    boost::intrusive_ptr<UI_ListBox> list(new UI_ListBox);
    list->AppendItem(u"a");
    add(list.get(), RectF(220, 10, 0, 0));
    boost::intrusive_ptr<UI_HotTextNumber> number(new UI_HotTextNumber);
    number->SetDecimalPlaces(15);
    // The largest negative double has 309 digits before the point, and 15 decimals are asked for
    // on top: a long text for a narrow field.
    number->SetValue(-std::numeric_limits<double>::max());
    add(number.get(), RectF(220, 20, 60, 20));
    // Set after the finite value on purpose: the last check finds that value still there, so NaN
    // was refused.
    number->SetValue(std::nan(""));

    // The grab paints the window with all of these controls in it, so it has to come after they
    // have been added.
    EXPECT_FALSE(grab(*window).isNull());
    EXPECT_EQ(knob->GetValue(), 4);
    EXPECT_DOUBLE_EQ(knob->ValueAt(PointF(0, 0)), 4);
    EXPECT_EQ(empty->GetValue(), (std::pair<float, float>(5, 5)));
    EXPECT_EQ(flat->ValueAt(PointF(50, 10)), 2);
    EXPECT_TRUE(std::isfinite(huge->GetValue()));
    EXPECT_EQ(splitter->GetTopLeftView()->UI_GetLocalRectF(), RectF(0, 0, 0, 4));
    EXPECT_EQ(list->RowAt(PointF(0, 0)), -1);
    EXPECT_EQ(number->GetValue(), -std::numeric_limits<double>::max());
}

}
}
