// Multi-column trees driven by scene scripts: the displayed rows, hits, rectangles, selection and header against a
// small model (rows 18 high, indent 16, columns 100 wide).
#include "toolkit/tests/SceneScript.h"

#include <gtest/gtest.h>

namespace toolkit_tests {
namespace {

const SceneCase kCases[] = {
    // Rows appended under a closed row show when it opens; depths and tops follow every open and close.
    {"OpenCloseAndAppendUnderClosedRows",
     "tree t window 0 0 200 180 1\nrow t a - closed a\nrow t b a closed b\nrow t c b open c\nrow t d - open d\n"
     "rows t\nopen a\nrows t\nopen b\nrows t\nclose a\nrow t e a closed e\nrows t\nopen a\nrows t",
     "row a 1 0\nrow d 1 18\nopenstate a 1\nrow a 1 0\nrow b 2 18\nrow d 1 36\n"
     "openstate b 1\nrow a 1 0\nrow b 2 18\nrow c 3 36\nrow d 1 54\nopenstate a 0\nrow a 1 0\nrow d 1 18\n"
     "openstate a 1\nrow a 1 0\nrow b 2 18\nrow c 3 36\nrow e 2 54\nrow d 1 72\n"},
    // Each list of siblings sorts on its own; equal texts (y and Y) keep their order both ways.
    {"SortsEachSiblingListStablyWithoutRegardToCase",
     "tree t window 0 20 200 160 2\nheader h t 0 0 200 20 Name Size\nrow t a - open b 2\nrow t b - open A 1\n"
     "row t c a closed z 3\nrow t d a closed Y 4\nrow t e a closed y 5\n"
     "sort t 0 asc\nrows t\nsort t 0 desc\nrows t\nsort t 1 asc\nrows t",
     "row b 1 0\nrow a 1 18\nrow d 2 36\nrow e 2 54\nrow c 2 72\n"
     "row a 1 0\nrow c 2 18\nrow d 2 36\nrow e 2 54\nrow b 1 72\n"
     "row b 1 0\nrow a 1 18\nrow c 2 36\nrow d 2 54\nrow e 2 72\n"},
    // Nine rows in a view 100 high: a vertical bar (15 wide) at the right, scrolling at most 62. Points right of the
    // column, on the bar and below the rows hit nothing; rectangles are in content coordinates.
    {"HitsAndRectanglesScrolledClosedAndRemoved",
     "tree t window 10 10 200 100 1\ngen t 30 3\nopen g1\nopen g4\n"
     "cell t 5 5\ncell t 50 40\ncell t 150 40\ncell t 195 40\nrect g13 0\n"
     "scroll t 50\ncell t 50 0\ncell t 50 10\nrect g13 0\nscroll t 1000\ncell t 50 99\n"
     "close g4\nrect g13 0\ncell t 50 99\nremove g5\ncell t 50 60\nrect g5 0\ncell t 50 95",
     "openstate g1 1\nopenstate g4 1\ncell g1 0\ncell g13 0\ncell none\ncell none\nrect g13 0 48 36 52 18\n"
     "cell g13 0\ncell g14 0\nrect g13 0 48 36 52 18\ncell g3 0\n"
     "openstate g4 0\nrect g13 0 0 0 0 0\ncell g3 0\ncell g2 0\nrect g5 0 0 0 0 0\ncell none\n"},
    // Keys move from the last row clicked, also after a click on no row cleared the selection.
    {"ClicksSelectAloneToggleWithCtrlAndRangeWithShift",
     "tree t window 0 0 200 180 1 multi\nrow t a - closed a\nrow t b - closed b\nrow t c - closed c\n"
     "row t d - closed d\nrow t e - closed e\nclick 50 5\nclick 50 41 shift\nclick 50 77 ctrl\nclick 50 23 ctrl\n"
     "selected t\nclick 50 23 ctrl\nclick 50 170\nselected t\nkey Down\nkey Down\nkey Up\nclick 50 59 shift",
     "selection t a\nselection t a b c\nselection t a b c e\nselection t a c e\nselected a c e\n"
     "selection t a c e b\nselection t\nselected\nselection t c\nselection t d\nselection t c\nselection t c d\n"},
    {"SingleSelectionIgnoresCtrlAndShift",
     "tree t window 0 0 200 180 1\nrow t a - closed a\nrow t b - closed b\nrow t c - closed c\n"
     "click 50 5\nclick 50 41 shift\nclick 50 23 ctrl\nselected t",
     "selection t a\nselection t c\nselection t b\nselected b\n"},
    // Right opens, then goes to the first child; Left closes, then goes to the parent; Alt opens all below.
    {"ArrowKeysMoveOpenAndClose",
     "tree t window 0 0 200 180 1\nrow t a - closed a\nrow t b a closed b\nrow t c b closed c\nrow t d - closed d\n"
     "click 60 27\nkey Up\nkey Right\nkey Right\nkey Right\nkey Right\nkey Left\nkey Left\nkey Left\n"
     "key Right alt",
     "selection t d\nselection t a\nopenstate a 1\nselection t b\nopenstate b 1\nselection t c\nselection t b\n"
     "openstate b 0\nselection t a\nopenstate b 1\nopenstate c 1\n"},
    // Five rows show: a page is four. Shift with a moving key ranges from the anchor to the moved end.
    {"PageHomeEndKeysMoveAndShiftExtendsTheRange",
     "tree t window 0 0 200 100 1 multi\ngen t 20 20\nclick 50 5\nkey Down shift\nkey Down shift\nkey Up shift\n"
     "key PageDown\nkey PageDown shift\nkey End\nkey PageUp shift\nkey Home",
     "selection t g1\nselection t g1 g2\nselection t g1 g2 g3\nselection t g1 g2\nselection t g6\n"
     "selection t g6 g7 g8 g9 g10\nselection t g20\nselection t g16 g17 g18 g19 g20\nselection t g1\n"},
    // Rows in view when watching starts are not told; those that opening or scrolling bring into view are, once.
    {"RowsComingIntoViewAreToldOnOpeningAndScrolling",
     "tree t window 0 0 200 100 1\ngen t 12 3\ninview t\nopen g1\nopen g2\nscroll t 50\nscroll t 0",
     "openstate g1 1\ninview g4\ninview g5\ninview g6\nopenstate g2 1\ninview g7\n"
     "inview g8\ninview g9\ninview g3\ninview g1\ninview g4\n"},
    // A top-level row's triangle is the first 16 pixels; clicking it selects nothing.
    {"TriangleClicksToggleAndAltActsOnAllBelow",
     "tree t window 0 0 200 180 1\nrow t a - closed a\nrow t b a closed b\nrow t c b closed c\nrow t d - closed d\n"
     "click 8 9\nrows t\nclick 8 9\nclick 8 9 alt\nrows t\nclick 8 9 alt\nrows t\nselected t\ndoubleclick 60 9",
     "openstate a 1\nrow a 1 0\nrow b 2 18\nrow d 1 36\nopenstate a 0\nopenstate a 1\nopenstate b 1\nopenstate c 1\n"
     "row a 1 0\nrow b 2 18\nrow c 3 36\nrow d 1 54\nopenstate a 0\nopenstate b 0\nopenstate c 0\n"
     "row a 1 0\nrow d 1 18\nselected\nselection t a\ndblclick a 0\n"},
    // A divider drag resizes live and Escape puts the width back; title drags move columns with their widths and
    // report the insertion position in the old order (first to middle, last to first, middle to the end as -1);
    // a title dropped where it was moves and sorts nothing.
    {"HeaderDividerDragsAndMovesCarryWidths",
     "tree t window 0 20 350 200 1\nheader h t 0 0 350 20 A B C\nrow t x - closed 1 2 3\nrect x 0\nrect x 2\n"
     "press 100 10\nmove 150 10\nrelease 150 10\nrect x 1\n"
     "press 50 10\nmove 230 10\nrelease 230 10\nrect x 0\nrect x 1\n"
     "press 300 10\nmove 10 10\nrelease 10 10\npress 150 10\nmove 340 10\nrelease 340 10\n"
     "press 50 10\nmove 60 10\nrelease 60 10\nrect x 1\n"
     "press 100 10\nmove 40 10\nkey Escape\nrelease 40 10\nrect x 0",
     "rect x 0 16 0 84 18\nrect x 2 200 0 100 18\nresized t 0 150\nrect x 1 150 0 100 18\n"
     "moved t 0 2\nrect x 0 16 0 84 18\nrect x 1 100 0 150 18\nmoved t 2 0\nmoved t 1 -1\nrect x 1 100 0 150 18\n"
     "resized t 0 40\nresized t 0 100\nrect x 0 16 0 84 18\n"},
    // A click on another title sorts by it in the direction the header has.
    {"HeaderTitleClicksSortAndFlip",
     "tree t window 0 20 300 200 2\nheader h t 0 0 300 20 Name Size\nrow t a - closed b 2\nrow t b - closed C 1\n"
     "row t c - closed a 3\nclick 50 10\nrows t\nclick 50 10\nrows t\nclick 150 10\nrows t",
     "changed h\nrow c 1 0\nrow a 1 18\nrow b 1 36\nchanged h\nrow b 1 0\nrow a 1 18\nrow c 1 36\n"
     "changed h\nrow c 1 0\nrow a 1 18\nrow b 1 36\n"},
};

class TreeScripts : public testing::TestWithParam<SceneCase> {};

TEST_P(TreeScripts, GiveTheExpectedRowsCellsAndMessages)
{
    EXPECT_EQ(runScene(std::string("window 400 300\n") + GetParam().script), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Toolkit, TreeScripts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SceneCase>& param) { return param.param.name; });

TEST(TreeScriptErrors, BadTreeLinesAreRefused)
{
    std::ostringstream out;
    toolkit::scene::Scene scene(out);
    scene.Run("window 100 100");
    scene.Run("tree t window 0 0 100 100 1");
    scene.Run("row t a - open a");
    for (const char* line : {"tree x window 0 0 1 1 0", "tree x window 0 0 1 1 2 many", "row t a - open a",
                             "row t b nowhere open", "row t b - ajar", "row window b - open", "sort t 0 asc",
                             "rect nowhere 0", "gen t -1 2", "gen t 5 0", "key Up meta"})
        EXPECT_THROW(scene.Run(line), toolkit::scene::SceneError) << line;
}

}
}
