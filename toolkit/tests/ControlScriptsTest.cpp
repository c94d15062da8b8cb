// Controls driven by scene scripts: the values and messages that clicks, drags, keys and setters give, against the
// controls' geometry.
#include "toolkit/tests/SceneScript.h"

#include <gtest/gtest.h>

namespace toolkit_tests {
namespace {

// Drives controls with small text scripts and compares all that the scene prints with the expected
// text. The scripts of the table run in a new 300 x 200 window, where lines create controls, feed
// them clicks, drags and keys, or set and read values. The output mixes messages and values in the
// order they arise, so a message that is missing, doubled or out of place fails the case.
// Positions are in window coordinates, and the expected numbers follow from the controls' frames.
// A last test gives a scene malformed lines and expects them to be refused.
const SceneCase kCases[] = {
    // Buttons: the change comes before the finish; a release outside cancels; equal values tell nothing.
    {"CheckboxClickSpaceAndSetters",
     "control c window checkbox 10 10 100 20\nclick 15 20\nkey Space\nput c 1\nput c 1\nget c\n"
     "press 15 20\nrelease 150 90\nget c",
     "interactive c begin\nchanged c\ninteractive c finish\ninteractive c begin\nchanged c\ninteractive c finish\n"
     "changed c\nvalue c 1.0000\ninteractive c begin\ninteractive c cancel\nvalue c 1.0000\n"},
    {"RadiosInAGroupAreExclusive",
     "control g window radiogroup 0 0 200 100\ncontrol r1 g radio 10 10 80 20\ncontrol r2 g radio 10 40 80 20\n"
     "click 15 20\nclick 15 50\nclick 15 50\nget g\nput g 0\nget r2\nput g 5\nget g",
     "interactive r1 begin\nchanged r1\nchanged g\ninteractive r1 finish\n"
     "interactive r2 begin\nchanged r2\nchanged r1\nchanged g\ninteractive r2 finish\n"
     "interactive r2 begin\ninteractive r2 finish\nvalue g 1.0000\n"
     "changed r1\nchanged r2\nchanged g\nvalue r2 0.0000\nvalue g 0.0000\n"},
    {"DisclosureAndPictureToggle",
     "control d window disclosure 10 10 100 20\ncontrol p window picture 10 40 30 30 pic toggle\n"
     "click 15 20\nget d\npress 20 50\nrelease 20 50\nmove 25 55\nmove 150 90\nclick 20 50\nget p",
     "interactive d begin\nchanged d\ninteractive d finish\nvalue d 1.0000\n"
     "picture p 1\ninteractive p begin\nchanged p\ninteractive p finish\npicture p 3\npicture p 1\n"
     "interactive p begin\nchanged p\npicture p 0\ninteractive p finish\nvalue p 0.0000\n"},
    {"SpringLoadedPictureShowsPressedOnlyWhilePressed",
     "control p window picture 10 10 30 30 pic\npress 20 20\nrelease 20 20\nget p",
     "picture p 1\ninteractive p begin\nchanged p\npicture p 0\ninteractive p finish\nvalue p 0.0000\n"},
    {"ButtonBarTakesTheClickedButtonsValue",
     "control b window buttonbar 10 10 90 20 A=1 B=2 C=3\nclick 50 20\nclick 50 20\nclick 95 20\nget b\nput b 1\nget b",
     "changed b\nchanged b\nvalue b 3.0000\nchanged b\nvalue b 1.0000\n"},
    // Popups: the menu picks (Escape without a "menu" line), Up and Down step.
    {"PopupMenuAndKeys",
     "control p window popup 10 10 100 24 one two three\nmenu Down Down Return\nclick 20 20\nget p\n"
     "click 20 20\nkey Down\nkey Down\nkey Up\nget p\nput p 7\nget p",
     "interactive p begin\nchanged p\ninteractive p continue\ninteractive p finish\nvalue p 1.0000\n"
     "interactive p begin\ninteractive p cancel\n"
     "interactive p begin\nchanged p\ninteractive p continue\ninteractive p finish\n"
     "interactive p begin\nchanged p\ninteractive p continue\ninteractive p finish\nvalue p 1.0000\nvalue p 1.0000\n"},
    // Sliders: value = lo + (p - 5) / (length - 10) x (hi - lo), upwards when vertical; Escape puts it back.
    {"HorizontalSliderClickDragAndEscape",
     "control s window slider 10 10 110 20 0\nclick 40 20\nget s\npress 40 20\nmove 110 20\nkey Escape\n"
     "release 110 20\nget s\nrange s 0.5 1\nget s",
     "interactive s begin\nchanged s\ninteractive s continue\ninteractive s finish\nvalue s 0.2500\n"
     "interactive s begin\nchanged s\ninteractive s continue\nchanged s\ninteractive s cancel\nvalue s 0.2500\n"
     "changed s\nvalue s 0.5000\n"},
    {"VerticalSliderGrowsUpwards",
     "control s window slider 10 10 20 110 4\nrange s 0 10\nclick 20 65\nget s\nclick 20 118\nget s",
     "interactive s begin\nchanged s\ninteractive s continue\ninteractive s finish\nvalue s 5.0000\n"
     "interactive s begin\nchanged s\ninteractive s continue\ninteractive s finish\nvalue s 0.0000\n"},
    // Knobs: 300 degrees clockwise from below the left; below the knob the nearer end.
    {"KnobFollowsThePointersAngle",
     "control k window knob 10 10 40 40\nrange k 0 300\nclick 30 12\nget k\nclick 20 40\nget k\nclick 32 48\nget k\n"
     "range k 5 5\nget k",
     "interactive k begin\nchanged k\ninteractive k continue\ninteractive k finish\nvalue k 150.0000\n"
     "interactive k begin\nchanged k\ninteractive k continue\ninteractive k finish\nvalue k 15.0000\n"
     "interactive k begin\nchanged k\ninteractive k continue\ninteractive k finish\nvalue k 300.0000\n"
     "changed k\nvalue k 5.0000\n"},
    // Scroll bars: 200 long with arrows, extent 0..100, span 10: track 170, thumb 17, R 90.
    {"ScrollBarArrowsPagesThumbAndWheel",
     "control h window scrollbar 10 10 200 15 2\nrange h 0 100\nput h 0 10\n"
     "click 205 17\nclick 15 17\nclick 110 17\nget h\npress 50 17\nmove 67 17\nrelease 67 17\nget h\n"
     "wheel 100 17 1\nget h",
     "changed h\ninteractive h begin\nchanged h\ninteractive h continue\ninteractive h finish\n"
     "interactive h begin\nchanged h\ninteractive h continue\ninteractive h finish\n"
     "interactive h begin\nchanged h\ninteractive h continue\ninteractive h finish\nvalue h 10.0000 20.0000\n"
     "interactive h begin\nchanged h\ninteractive h continue\ninteractive h finish\nvalue h 20.0000 30.0000\n"
     "interactive h begin\nchanged h\ninteractive h continue\ninteractive h finish\nvalue h 17.0000 27.0000\n"},
    {"ScrollBarEscapeRestoresAndSettersClampKeepingTheSpan",
     "control h window scrollbar 10 10 200 15 2\nrange h 0 100\nput h 0 10\npress 20 17\nmove 120 17\nkey Escape\n"
     "get h\nput h 95 120\nget h\nput h -5 5\nget h\nrange h 0 5\nget h\nrange h 3 3\nget h\nclick 150 17\nget h",
     "changed h\ninteractive h begin\ninteractive h cancel\nvalue h 0.0000 10.0000\n"
     "changed h\nvalue h 75.0000 100.0000\nchanged h\nvalue h 0.0000 10.0000\nchanged h\nvalue h 0.0000 5.0000\n"
     "changed h\nvalue h 3.0000 3.0000\ninteractive h begin\ninteractive h finish\nvalue h 3.0000 3.0000\n"},
    {"ScrollBarWithoutArrowsUsesItsWholeLength",
     "control v window scrollbar 10 10 15 100 12\nrange v 0 10\nput v 0 5\nclick 17 75\nget v\npress 17 80\n"
     "move 17 60\nrelease 17 60\nget v",
     "changed v\ninteractive v begin\nchanged v\ninteractive v continue\ninteractive v finish\nvalue v 5.0000 10.0000\n"
     "interactive v begin\nchanged v\ninteractive v continue\ninteractive v finish\nvalue v 3.0000 8.0000\n"},
    // Scroll views: a bar on each axis whose content exceeds the view, decided together.
    {"ScrollViewShowsBothBarsWhenOneForcesTheOther",
     "control v window scrollview 10 10 100 80 512 100 200\nget v\nput v 30 30\nget v",
     "value v 0.0000 0.0000 85.0000 65.0000\nchanged v\nvalue v 15.0000 30.0000 85.0000 65.0000\n"},
    {"ScrollViewScrollsByWheelAndSetter",
     "control v window scrollview 10 10 100 80 512 80 200\nget v\nwheel 50 50 -1\nget v\nput v 0 1000\nget v",
     "value v 0.0000 0.0000 85.0000 80.0000\ninteractive v begin\nchanged v\ninteractive v continue\n"
     "interactive v finish\nvalue v 0.0000 54.0000 85.0000 80.0000\nchanged v\nvalue v 0.0000 120.0000 85.0000 80.0000\n"},
    {"ScrollViewWithoutTheFlagAlwaysShowsItsBars",
     "control v window scrollview 10 10 100 80 4 50 50\nget v", "value v 0.0000 0.0000 85.0000 80.0000\n"},
    // List boxes: rows 18 high; a click selects alone, Ctrl toggles, Shift ranges, the arrows move.
    {"ListBoxClickShiftCtrlAndKeys",
     "control l window listbox 10 10 100 90 1 a b c d e\nclick 20 20\nclick 20 75 shift\nget l\nclick 20 40 ctrl\n"
     "get l\nkey Down\nget l\nclick 20 20\nget l",
     "interactive l begin\nchanged l\nitemselected l\ninteractive l continue\ninteractive l finish\n"
     "interactive l begin\nchanged l\nitemselected l\ninteractive l continue\ninteractive l finish\n"
     "value l 0.0000 1.0000 2.0000 3.0000\n"
     "interactive l begin\nchanged l\nitemselected l\ninteractive l continue\ninteractive l finish\n"
     "value l 0.0000 2.0000 3.0000\n"
     "interactive l begin\nchanged l\nitemselected l\ninteractive l continue\ninteractive l finish\nvalue l 2.0000\n"
     "interactive l begin\nchanged l\nitemselected l\ninteractive l continue\ninteractive l finish\nvalue l 0.0000\n"},
    {"SingleSelectionListKeepsItsItemUnlessNoneMayBeSelected",
     "control l window listbox 10 10 100 90 0 a b c\ncontrol n window listbox 120 10 100 90 4 a b c\n"
     "click 20 20\nclick 20 20 ctrl\nclick 20 40 shift\nget l\nclick 130 20\nclick 130 20 ctrl\nget n\n"
     "click 130 20\nclick 130 90\nget n\nput l 2\nget l",
     "interactive l begin\nchanged l\nitemselected l\ninteractive l continue\ninteractive l finish\n"
     "interactive l begin\ninteractive l finish\n"
     "interactive l begin\nchanged l\nitemselected l\ninteractive l continue\ninteractive l finish\nvalue l 1.0000\n"
     "interactive n begin\nchanged n\nitemselected n\ninteractive n continue\ninteractive n finish\n"
     "interactive n begin\nchanged n\nitemselected n\ninteractive n continue\ninteractive n finish\nvalue n\n"
     "interactive n begin\nchanged n\nitemselected n\ninteractive n continue\ninteractive n finish\n"
     "interactive n begin\nchanged n\nitemselected n\ninteractive n continue\ninteractive n finish\nvalue n\n"
     "changed l\nvalue l 2.0000\n"},
    // Sections: a 20-pixel header toggles; closed, the section is its header.
    {"SectionHeaderTogglesAndTheContentGoes",
     "control s window section 10 10 100 80 Title\nhit 20 50\nclick 20 15\nget s\nhit 20 50\nclick 20 15\nhit 20 50\n"
     "click 20 50\nput s 0\nput s 0",
     "hit 20.00 50.00 s.c 10.00 20.00\nopened s 0\nvalue s 0.0000\nhit 20.00 50.00 none\nopened s 1\n"
     "hit 20.00 50.00 s.c 10.00 20.00\nopened s 0\n"},
    // Splitters: a 6-pixel bar; the first pane is round(f x (length - 6)); drags go through the validation.
    {"SplitterDragValidatesAndEscapeRestores",
     "control s window splitter 10 10 106 50 0\nhit 30 30\nhit 90 30\npress 62 30\nmove 42 30\nrelease 42 30\nget s\n"
     "hit 50 30\npress 42 30\nmove 82 30\nkey Escape\nget s\nput s 150\nget s\nput s 50\nget s",
     "hit 30.00 30.00 s.a 20.00 20.00\nhit 90.00 30.00 s.b 24.00 20.00\nvalidate s 0.3000\nvalue s 0.3000\n"
     "hit 50.00 30.00 s.b 4.00 20.00\nvalidate s 0.7000\nvalue s 0.3000\nvalue s 1.0000\nvalue s 0.5000\n"},
    {"StackedSplitterTakesPercentages",
     "control s window splitter 10 10 50 106 1\nput s 25\nget s\nhit 30 30\nhit 30 45",
     "value s 0.2500\nhit 30.00 30.00 s.a 20.00 20.00\nhit 30.00 45.00 s.b 20.00 4.00\n"},
    // Tab wells: a click tells action 0 and leaves the front tab to the owner.
    {"TabClicksAreToldAndTheFrontTabIsTheOwners",
     "control t window tabwell 10 10 200 40 A B C\nclick 100 20\nget t\nput t 2\nget t\nclick 150 20\nput t 9\nget t\n"
     "click 205 20",
     "tab t 0 1\nvalue t -1.0000\nvalue t 2.0000\ntab t 0 2\nvalue t 2.0000\n"},
    // Hot text numbers scrub by the increment per pixel.
    {"HotNumberScrubsAndEscapeRestores",
     "control h window hotnumber 10 10 80 20\npress 20 20\nmove 30 20\nrelease 30 20\nget h\nrange h 0 12\n"
     "press 20 20\nmove 0 20\nkey Escape\nget h",
     "interactive h begin\nchanged h\ninteractive h continue\ninteractive h finish\nvalue h 10.0000\n"
     "interactive h begin\nchanged h\ninteractive h continue\nchanged h\ninteractive h cancel\nvalue h 10.0000\n"},
    // After a drag, moves reach the node under the mouse again, not the control that was dragged.
    {"MovesAfterADragGoWhereTheMouseIs",
     "node n window 200 150 50 40\ncontrol s window slider 10 10 110 20 0\npress 40 20\nrelease 40 20\nmove 210 160",
     "interactive s begin\nchanged s\ninteractive s continue\ninteractive s finish\n"
     "pre n move 10.00 10.00\nmouse n move 10.00 10.00\n"},
    {"ProgressAndText",
     "control p window progress 10 10 100 10\nprogress p 3 10\nprogress p 3 10\nget p\ncontrol t window text 10 30 100 20 a b\n"
     "put t c d\nget t",
     "changed p\nvalue p 3.0000 10.0000\nchanged t\nvalue t c d\n"},
};

// The parameter is one table row with its name, script and expected text. To check a row, subtract
// the control's corner from the mouse position first. The horizontal slider at x = 10 is 110 long:
// a click at 40 is 30 along, and (30 - 5) / 100 gives 0.25. The listbox at y = 10 has rows of 18,
// so a click at 75 is (75 - 10) / 18 = 3.6, row 3. The splitter has 106 - 6 = 100 pixels to share,
// so dragging the bar 20 to the left turns 0.5 into 0.3.
class ControlScripts : public testing::TestWithParam<SceneCase> {};

// Some results hang on clamping. Putting 95 to 120 into a bar that ends at 100 keeps the span of
// 25 and gives 75 to 100. In the scroll view of 100 x 80 with content 100 x 200, the vertical bar
// takes 15 pixels, the remaining 85 are too few for the width of 100, and so the horizontal bar
// appears as well, leaving 85 x 65. Its x can then reach just 100 - 85 = 15, although 30 was asked
// for. A put that changes nothing prints nothing, as the second "put c 1" shows.
TEST_P(ControlScripts, GiveTheExpectedValuesAndMessages)
{
    // The window line is put in front of the script, so the scripts can use the name "window" as a
    // parent without creating it. It prints nothing itself, or its output would have to appear in
    // the expected texts. The comparison is exact, down to the four decimals of a value and the
    // final newline, so a change to the print format touches nearly the whole table.
    EXPECT_EQ(runScene(std::string("window 300 200\n") + GetParam().script), GetParam().expected);
}

// Names the generated tests after their rows instead of numbering them, which lets a single case
// be picked with a test filter. GoogleTest demands that such names are unique and made of letters
// and digits, so a new row needs a name without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Toolkit, ControlScripts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SceneCase>& param) { return param.param.name; });

// Bad lines must end in a SceneError and not be skipped, because a mistyped line in a script would
// otherwise quietly test less than it seems to. The lines cover an unknown kind of control,
// missing or surplus arguments, a name already taken, a button without its value, commands that do
// not suit the control, and unknown keys and modifiers.
TEST(ControlScriptErrors, BadControlLinesAreRefused)
{
    // Gives the scene somewhere to print; the text is not looked at. Declared before the scene, it
    // is destroyed after it, so the scene can write to it for as long as it exists.
    std::ostringstream out;
    // One scene serves the whole list, and what earlier calls of Run created is still there for
    // later ones. The refused lines reuse the name x, so if one of them were accepted by mistake,
    // x would be taken for the lines after it; with several failures, look at the first one.
    toolkit::scene::Scene scene(out);
    // Run outside EXPECT_THROW: these two lines are valid, and an exception from them fails the
    // test before the list is reached.
    scene.Run("window 100 100");
    // The checkbox has to exist so that the lines naming c fail for the intended reason. "put c"
    // lacks its value, "range c 0 1" and "progress c 1 2" ask a checkbox for something it does not
    // have, and the second "control c" repeats the name. Without it, the first three would be
    // refused merely for an unknown name, and the repeated one would be accepted.
    scene.Run("control c window checkbox 0 0 10 10");
    // Some lines differ from a working one in a single word. "A" lacks the "=1" that the button
    // bar case above gives, and the slider lacks the number that ends its line in the table. "get
    // nowhere" is the one that tests an unknown name. The line is added to the failure message,
    // since the loop would otherwise not tell which one was accepted.
    for (const char* line : {"control x window gadget 0 0 1 1", "control x window slider 0 0 1 1",
                             "control x window picture 0 0 1 1 a b", "control c window checkbox 0 0 1 1",
                             "control x window buttonbar 0 0 1 1 A", "put c", "get nowhere", "range c 0 1",
                             "progress c 1 2", "menu Sideways", "click 1 1 meta"})
        EXPECT_THROW(scene.Run(line), toolkit::scene::SceneError) << line;
}

}
}
