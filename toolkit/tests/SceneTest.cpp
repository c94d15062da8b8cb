// Scene scripts against the deliveries they must print: hits, clipping, order, captures, filters, bubbling, focus.
#include "toolkit/tests/SceneScript.h"

#include <gtest/gtest.h>

namespace {

using toolkit_tests::runScene;
using toolkit_tests::SceneCase;

// Two overlapping children of a, b drawn on top of c; d inside b sticks out of it.
constexpr const char* kStage =
    "window 300 200\n"
    "node a window 10 10 200 150\n"
    "node c a 0 0 100 100\n"
    "node b a 50 50 100 80\n"
    "node d b 90 70 40 40\n";

// Each row is a script run on the stage above, with the complete output it must print. Printed
// coordinates are local to the node named, except the first pair of a hit line, which is the point
// asked for in the window. Node origins add up along the parents: a lies at 10 10, c at 10 10, b
// at 60 60 and d at 150 130 of the window. So a move to 65 65 prints 55 55 for a and 5 5 for b,
// and a grabbed move to 20 20 prints -40 -40 for b.
const SceneCase kCases[] = {
    {"LaterChildrenLieOnTop", "hit 60 60\nhit 55 55\nhit 5 5", "hit 60.00 60.00 b 0.00 0.00\nhit 55.00 55.00 c 45.00 45.00\nhit 5.00 5.00 none\n"},
    {"ClippedChildIsNotHitOutsideItsParent", "hit 155 135\nhit 170 150", "hit 155.00 135.00 d 5.00 5.00\nhit 170.00 150.00 a 160.00 140.00\n"},
    {"UnclippedNodesChildrenAreHitOutsideIt", "set b noclip\nhit 170 150", "hit 170.00 150.00 d 20.00 20.00\n"},
    {"HiddenNodesAreNotHit", "set b hide\nhit 60 60", "hit 60.00 60.00 c 50.00 50.00\n"},
    {"PreMouseRunsRootToTargetThenEventsBubble", "move 65 65",
     "pre a move 55.00 55.00\npre b move 5.00 5.00\nmouse b move 5.00 5.00\nmouse a move 55.00 55.00\n"},
    {"HandlingNodeStopsBubbling", "set b handles\nclick 65 65",
     "pre a down 55.00 55.00\npre b down 5.00 5.00\nmouse b down 5.00 5.00\n"
     "pre a up 55.00 55.00\npre b up 5.00 5.00\nmouse b up 5.00 5.00\n"},
    {"PressGrabsUntilRelease", "set b handles\npress 65 65\nmove 20 20\nrelease 5 5\nmove 20 20",
     "pre a down 55.00 55.00\npre b down 5.00 5.00\nmouse b down 5.00 5.00\n"
     "pre a move 10.00 10.00\npre b move -40.00 -40.00\nmouse b move -40.00 -40.00\n"
     "pre a up -5.00 -5.00\npre b up -55.00 -55.00\nmouse b up -55.00 -55.00\n"
     "pre a move 10.00 10.00\npre c move 10.00 10.00\nmouse c move 10.00 10.00\nmouse a move 10.00 10.00\n"},
    // Nobody handles the press: its moves and release still go to the node pressed, not to the one under the mouse.
    {"UnhandledPressGrabsUntilRelease", "press 65 65\nmove 20 20\nrelease 20 20\nmove 20 20",
     "pre a down 55.00 55.00\npre b down 5.00 5.00\nmouse b down 5.00 5.00\nmouse a down 55.00 55.00\n"
     "pre a move 10.00 10.00\npre b move -40.00 -40.00\nmouse b move -40.00 -40.00\nmouse a move 10.00 10.00\n"
     "pre a up 10.00 10.00\npre b up -40.00 -40.00\nmouse b up -40.00 -40.00\nmouse a up 10.00 10.00\n"
     "pre a move 10.00 10.00\npre c move 10.00 10.00\nmouse c move 10.00 10.00\nmouse a move 10.00 10.00\n"},
    {"FiltersSeeEventsFirstInOrderAdded", "filter c\nfilter a\nset a handles\nmove 65 65",
     "filter c move 55.00 55.00\nfilter a move 55.00 55.00\n"},
    {"HiddenAndDisabledFiltersSeeNothing", "filter c\nfilter d\nset c hide\nset d disable\nset a handles\nmove 65 65",
     "pre a move 55.00 55.00\npre b move 5.00 5.00\nmouse b move 5.00 5.00\nmouse a move 55.00 55.00\n"},
    {"DisabledNodeIsSkippedWhileBubbling", "set b disable\nmove 65 65",
     "pre a move 55.00 55.00\nmouse a move 55.00 55.00\n"},
    {"CaptureTakesEveryMouseEventUntilRelease", "set c handles\ncapture c\npress 20 20\nmove 250 190\nrelease 250 190\nmove 20 20",
     "pre a down 10.00 10.00\npre c down 10.00 10.00\nmouse c down 10.00 10.00\ncapture c begin\n"
     "capture c move 240.00 180.00\ncapture c up 240.00 180.00\ncapture c end\n"
     "pre a move 10.00 10.00\npre c move 10.00 10.00\nmouse c move 10.00 10.00\n"},
    {"WheelReachesTheNodeUnderTheMouse", "set c handles\nwheel 20 20 1", "pre a wheel 10.00 10.00\npre c wheel 10.00 10.00\nmouse c wheel 10.00 10.00\n"},
    {"ClickFocusesAndKeysBubbleFromTheFocus", "set b focusable\nset a handles\nclick 65 65\nkey x\nkey Escape",
     "focus b in\npre a down 55.00 55.00\npre b down 5.00 5.00\nmouse b down 5.00 5.00\nmouse a down 55.00 55.00\n"
     "pre a up 55.00 55.00\nmouse a up 55.00 55.00\n"
     "key b x\nkey a x\nkey b Escape\nkey a Escape\n"},
    {"TabFollowsTreeOrderAndWraps", "set d focusable\nset c focusable\nset a focusable\ntab\ntab\ntab\ntab",
     "focus a in\nfocus a out\nfocus c in\nfocus c out\nfocus d in\nfocus d out\nfocus a in\n"},
    {"TabSkipsHiddenAndDisabledNodes", "set c focusable\nset d focusable\nset b hide\ntab\ntab", "focus c in\n"},
};

// Holds no state: runScene makes a new Scene for each case, so no focus, capture or filter passes
// from one row to the next.
class SceneScripts : public testing::TestWithParam<SceneCase> {};

TEST_P(SceneScripts, PrintTheExpectedDeliveries)
{
    // The stage text ends with a line break, so the script's first command starts on a line of its
    // own; the script's last line needs none, because getline also returns an unfinished line. The
    // whole output is compared, so a delivery too many fails as surely as a missing one.
    EXPECT_EQ(runScene(std::string(kStage) + GetParam().script), GetParam().expected);
}

// The row's name becomes part of the test's name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Toolkit, SceneScripts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SceneCase>& param) { return param.param.name; });

// One scene takes all the bad lines in turn, so a refusal must leave it fit to judge the next
// line.
TEST(SceneErrors, BadLinesAreRefusedWithAReason)
{
    std::ostringstream out;
    toolkit::scene::Scene scene(out);
    // Refused only because there is no window yet to be the parent.
    EXPECT_THROW(scene.Run("node a window 0 0 1 1"), toolkit::scene::SceneError);
    // With the window in place, each line below is refused for its own mistake.
    scene.Run("window 10 10");
    // In order: an unknown parent, a width or position that is no number, two values too many, an
    // unknown node, an unknown command, an unknown key, and a hit without its second coordinate.
    for (const char* line : {"node a nowhere 0 0 1 1", "node a window 0 0 x 1", "node a window 0 0 1 1 0 0",
                             "set zz clip", "frobnicate", "key NoSuchKey", "hit 1"})
        EXPECT_THROW(scene.Run(line), toolkit::scene::SceneError) << line;
}

}
