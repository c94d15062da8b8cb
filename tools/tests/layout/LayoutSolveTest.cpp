// layout-solve: worked layouts printed as the solver places them, bad lines, failed solves and exit statuses.
#include "tools/layout_solve/LayoutScript.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Feeds small layout scripts to RunLayoutScript through string streams and compares the status and
// both output texts with exact expectations. Commands run in order and print as they go, so what
// came before a failing line stays in the output and nothing after it runs. Status 0 means
// success, 2 a bad line and 3 a solve that failed. The last test starts the real program on a
// file, where 1 means the file could not be read and 2 also covers wrong usage.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Each call builds its own streams and runs one script from an empty tree, so scripts can reuse
// the same view names.
Outcome Solve(const std::string& script)
{
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    const int status = layoutsolve::RunLayoutScript(in, out, err);
    return {status, out.str(), err.str()};
}

struct Case {
    // Printed when the case fails, since the scripts alone are hard to tell apart.
    const char* name;
    // A view line gives the name, the parent ("-" for none), the kind and then options. In solve,
    // the first number chooses whether views with their own coordinates are still placed from the
    // outermost origin (1) or leave their children relative to them (0). The width and height
    // follow, and 0 leaves that length to the content.
    const char* script;
    // An apply line gives x, y, width and height, then the overhang before and after horizontally
    // and before and after vertically: ho=3,0 vo=0,2 prints as 3 0 0 2. Guides follow their view
    // on a line of their own.
    const char* expected;
};

// In the first case the children need 180 of 280, and the spare 100 is split between b and c: b
// grows from 60 to 110, and c starts 25 into its share, at 190 + 25 = 215. With 10 spare for three
// takers the shares are 3, 3 and 4. Centring 31 in 100 rounds 34.5 down to 34. Label l1 has its
// guide at 50 and moves to 30 to meet the common guide at 80. Balancing 0,10,40,50 uses the widest
// gap, 30. The two-pass height is 1000 / 250 = 4.
const Case kWorkedLayouts[] = {
    {"spare space of a row goes to its fill and centred children",
     "view r - row\nview a r item w=80 h=10\nview b r item w=60 h=10 ha=leadingfill\n"
     "view c r item w=40 h=10 ha=center\nsolve 0 280 0\n",
     "size 280 10\napply r 0 0 280 10 0 0 0 0\napply a 0 0 80 10 0 0 0 0\napply b 80 0 110 10 0 0 0 0\n"
     "apply c 215 0 40 10 0 0 0 0\n"},
    {"later takers get the remainder of the shares",
     "view r - row\nview a r item w=10 ha=leadingfill\nview b r item w=10 ha=leadingfill\n"
     "view c r item w=10 ha=leadingfill\nsolve 0 40 0\n",
     "size 40 0\napply r 0 0 40 0 0 0 0 0\napply a 0 0 13 0 0 0 0 0\napply b 13 0 13 0 0 0 0 0\n"
     "apply c 26 0 14 0 0 0 0 0\n"},
    {"negative spare space shrinks fill children",
     "view r - row\nview a r item w=50 ha=leadingfill\nview b r item w=50 ha=leadingfill\nsolve 0 60 0\n",
     "size 60 0\napply r 0 0 60 0 0 0 0 0\napply a 0 0 30 0 0 0 0 0\napply b 30 0 30 0 0 0 0 0\n"},
    {"a centred child of a parallel slice",
     "view c - column\nview x c item w=31 h=5 ha=center\nsolve 0 100 0\n",
     "size 100 5\napply c 0 0 100 5 0 0 0 0\napply x 34 0 31 5 0 0 0 0\n"},
    {"indent and margins of a parallel slice",
     "view c - column indent=20 hm=5\nview x c item w=100 h=5\nsolve 0 0 0\n",
     "size 130 5\napply c 0 0 130 5 0 0 0 0\napply x 25 0 100 5 0 0 0 0\n"},
    {"labels of two rows end at one guide and their fields start at the next",
     "view c - column spacing=4\nview r1 c row spacing=0,8\nview l1 r1 item w=50 h=10 hg=50\n"
     "view f1 r1 item w=100 h=12 hg=0\nview r2 c row spacing=0,8\nview l2 r2 item w=80 h=10 hg=80\n"
     "view f2 r2 item w=100 h=12 hg=0\nsolve 0 0 0\n",
     "size 188 32\napply c 0 0 188 32 0 0 0 0\nhguides c 80 88\napply r1 0 4 188 12 0 0 0 0\nhguides r1 80 88\n"
     "apply l1 30 4 50 10 0 0 0 0\nhguides l1 50\napply f1 88 4 100 12 0 0 0 0\nhguides f1 0\n"
     "apply r2 0 20 188 12 0 0 0 0\nhguides r2 80 88\napply l2 0 20 80 10 0 0 0 0\nhguides l2 80\n"
     "apply f2 88 20 100 12 0 0 0 0\nhguides f2 0\n"},
    {"balance spreads guides by the widest gap",
     "view r - row hbalance\nview a r item w=60 hg=0,10,40,50\nsolve 0 0 0\n",
     "size 60 0\napply r 0 0 60 0 0 0 0 0\nhguides r 0 30 60 90\napply a 0 0 60 0 0 0 0 0\nhguides a 0 30 60 90\n"},
    {"balance leaves two guides alone",
     "view r - row hbalance\nview a r item w=60 hg=0,10\nsolve 0 0 0\n",
     "size 60 0\napply r 0 0 60 0 0 0 0 0\nhguides r 0 10\napply a 0 0 60 0 0 0 0 0\nhguides a 0 10\n"},
    {"children past the spacing list take its last entry",
     "view r - row spacing=0,8\nview a r item w=10\nview b r item w=10\nview c r item w=10\nview d r item w=10\n"
     "solve 0 0 0\n",
     "size 64 0\napply r 0 0 64 0 0 0 0 0\napply a 0 0 10 0 0 0 0 0\napply b 18 0 10 0 0 0 0 0\n"
     "apply c 36 0 10 0 0 0 0 0\napply d 54 0 10 0 0 0 0 0\n"},
    {"no spacing list means nothing before each child",
     "view r - row\nview a r item w=10\nview b r item w=10\nsolve 0 0 0\n",
     "size 20 0\napply r 0 0 20 0 0 0 0 0\napply a 0 0 10 0 0 0 0 0\napply b 10 0 10 0 0 0 0 0\n"},
    {"trailing children with guides line up from the trailing edge",
     "view r - row hm=0,6\nview a r item w=10\nview b r item w=20 ha=trailing hg=5\n"
     "view c r item w=30 ha=trailing hg=10\nsolve 0 100 0\n",
     "size 100 0\napply r 0 0 100 0 0 0 0 0\napply a 0 0 10 0 0 0 0 0\napply b 44 0 20 0 0 0 0 0\nhguides b 5\n"
     "apply c 64 0 30 0 0 0 0 0\nhguides c 10\n"},
    {"a proportional child with no room left sits at the start of its share",
     "view r - row\nview a r item w=10 ha=proportional\nsolve 0 10 0\n",
     "size 10 0\napply r 0 0 10 0 0 0 0 0\napply a 0 0 10 0 0 0 0 0\n"},
    {"a proportional child moves into its share as far as it is into the content",
     "view r - row\nview a r item w=20\nview b r item w=10 ha=proportional\nview c r item w=10\nsolve 0 80 0\n",
     "size 80 0\napply r 0 0 80 0 0 0 0 0\napply a 0 0 20 0 0 0 0 0\napply b 47 0 10 0 0 0 0 0\n"
     "apply c 70 0 10 0 0 0 0 0\n"},
    {"the height of a two-pass view follows its solved width",
     "view c - column\nview t c item w=100 ha=leadingfill twopass=1000\nsolve 0 250 0\nsolve 0 0 0\n",
     "size 250 4\napply c 0 0 250 4 0 0 0 0\napply t 0 0 250 4 0 0 0 0\n"
     "size 100 10\napply c 0 0 100 10 0 0 0 0\napply t 0 0 100 10 0 0 0 0\n"},
    {"children of a view with its own coordinates stay relative to it unless asked otherwise",
     "view c - column hm=5 vm=3\nview r c row own hm=2 vm=1\nview i r item w=10 h=10\nsolve 0 0 0\nsolve 1 0 0\n",
     "size 24 18\napply c 0 0 24 18 0 0 0 0\napply r 5 3 14 12 0 0 0 0\napply i 2 1 10 10 0 0 0 0\n"
     "size 24 18\napply c 0 0 24 18 0 0 0 0\napply r 5 3 14 12 0 0 0 0\napply i 7 4 10 10 0 0 0 0\n"},
    {"children reaching outside a row give it overhang",
     "view r - row\nview a r item w=10 ho=3,0 vo=0,2\nview b r item w=10 ho=0,4\nsolve 0 0 0\n",
     "size 20 0\napply r 0 0 20 0 3 4 0 2\napply a 0 0 10 0 3 0 0 2\napply b 10 0 10 0 0 4 0 0\n"},
    {"an empty tree has no size and places nothing", "solve 0 0 0\nsolve 0 300 200\n", "size 0 0\nsize 0 0\n"},
    {"a hidden subtree takes no space until shown again",
     "view r - row\nview a r item w=10\nview g r row hidden\nview b g item w=20\nsolve 0 0 0\nshow g\nsolve 0 0 0\n",
     "size 10 0\napply r 0 0 10 0 0 0 0 0\napply a 0 0 10 0 0 0 0 0\n"
     "size 30 0\napply r 0 0 30 0 0 0 0 0\napply a 0 0 10 0 0 0 0 0\napply g 10 0 20 0 0 0 0 0\n"
     "apply b 10 0 20 0 0 0 0 0\n"},
    {"a leaf row is placed as an item with its own guides",
     "view c - column\nview l c row leaf w=50 hg=20\nview r c row w=50 hg=20\nsolve 0 0 0\n",
     "size 50 0\napply c 0 0 50 0 0 0 0 0\nhguides c 20\napply l 0 0 50 0 0 0 0 0\nhguides l 20\n"
     "apply r 0 0 50 0 0 0 0 0\n"},
    {"views added first come before their older siblings",
     "view r - row\nview a r item w=1\nview b r item w=2 first\nview c r item w=3\nview d r item w=4 first\nsolve 0 0 0\n",
     "size 10 0\napply r 0 0 10 0 0 0 0 0\napply d 0 0 4 0 0 0 0 0\napply b 4 0 2 0 0 0 0 0\n"
     "apply a 6 0 1 0 0 0 0 0\napply c 7 0 3 0 0 0 0 0\n"},
    {"resolve solves from the last measure after the tree changed",
     "view r - row\nview a r item w=10\nview b r item w=20\nsolve 0 0 0\nhide b\nresolve 0 0 0\n",
     "size 30 0\napply r 0 0 30 0 0 0 0 0\napply a 0 0 10 0 0 0 0 0\napply b 10 0 20 0 0 0 0 0\n"
     "size 10 0\napply r 0 0 10 0 0 0 0 0\napply a 0 0 10 0 0 0 0 0\n"},
    {"the count follows additions, removals and a reset",
     "view r - row\nview a r item\nview g r row\nview b g item\nview c g item first\ncount\nremove g\ncount\n"
     "clear\ncount\nview r - column\nview a r item\ncount\nsolve 0 0 0\n",
     "count 5\ncount 2\ncount 0\ncount 2\nsize 0 0\napply r 0 0 0 0 0 0 0 0\napply a 0 0 0 0 0 0 0 0\n"},
};

TEST(LayoutSolve, PrintsWorkedLayouts)
{
    // A failing case does not stop the loop, and any message from the solver is shown beside the
    // status.
    for (const Case& c : kWorkedLayouts) {
        const Outcome outcome = Solve(c.script);
        EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.expected) << c.name;
    }
}

// Guides of nested balanced rows that grow on every round: the alignment stops after as many rounds as the tree
// has views, plus one, hidden views counted.
const std::string kUnsettledGuides =
    "view v0 - row hbalance\nview v1 v0 row\nview v2 v0 row\nview v3 v1 item w=37 ha=leadingfill hg=38,1\n"
    "view v4 v1 column ha=trailingfill\nview v5 v4 item w=8 hg=49,18,43\nview v7 v2 item w=24 hg=47\n";

// The lines add to the view count without taking space. The names h0, h1 and so on must not clash
// with those of the tree they are appended to, as a repeated name is refused.
std::string HiddenViews(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "view h" + std::to_string(i) + " - item hidden\n";
    return lines;
}

// The tree has 7 views, which allows 8 rounds. Five hidden views raise that to 13, and forty to
// 48.
TEST(LayoutSolve, GuidesThatNeverSettleStopAtTheRoundLimit)
{
    const Outcome capped = Solve(kUnsettledGuides + "solve 0 0 0\n");
    ASSERT_EQ(capped.status, 0) << capped.err;
    // Compares the root's lines alone, up to where v1 begins. The root's guides are balanced, each
    // 1915 after the one before: 38, 1953, 3868 and so on.
    EXPECT_EQ(capped.out.substr(0, capped.out.find("apply v1")),
              "size 5686 0\napply v0 0 0 5686 0 0 0 0 0\nhguides v0 38 1953 3868 5783 7698 9613\n");

    // Hidden views allow more rounds, and the guides keep growing.
    const Outcome longer = Solve(kUnsettledGuides + HiddenViews(5) + "solve 0 0 0\n");
    // The first line is enough here: a larger width shows that the extra rounds took place.
    EXPECT_EQ(longer.out.substr(0, longer.out.find('\n')), "size 23254 0");

    // Until they no longer fit 32 bits: the solve fails instead of wrapping around.
    const Outcome failed = Solve(kUnsettledGuides + HiddenViews(40) + "count\nsolve 0 0 0\n");
    EXPECT_EQ(failed.status, 3);
    // The count confirms 7 + 40 views. No size line follows, so a failed solve prints nothing of
    // its layout.
    EXPECT_EQ(failed.out, "count 47\n");
    EXPECT_EQ(failed.err, "layout-solve: Layout lengths exceed 32 bits.\n");
}

TEST(LayoutSolve, TrailingChildBeforeAnotherFailsTheSolve)
{
    // Child c has no trailing alignment but follows b, which does. The tree itself is accepted,
    // and the error comes from solve, so the first count prints 4 and the second is not reached.
    const Outcome outcome = Solve("view r - row\nview a r item w=10\nview b r item w=10 ha=trailing\n"
                                "view c r item w=10\ncount\nsolve 0 0 0\ncount\n");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.out, "count 4\n");
    EXPECT_EQ(outcome.err, "layout-solve: Right align item before other item.\n");
}

TEST(LayoutSolve, BadLinesAreNamedWithTheirReason)
{
    const std::pair<const char*, const char*> bad[] = {
        {"# comment only\n\nfly away\n", "line 3: unknown command: fly\n"},
        {"view a - item w=ten\n", "line 1: not a number: ten\n"},
        {"view a - item w=100001\n", "line 1: number out of range: 100001\n"},
        {"view a - item hg=1,-100001\n", "line 1: number out of range: -100001\n"},
        {"view a - item w=99999999999999999999\n", "line 1: number out of range: 99999999999999999999\n"},
        {"view a - row\nsolve 0 200000 0\n", "line 2: number out of range: 200000\n"},
        {"view a - item ho=1\n", "line 1: not a pair B,A: 1\n"},
        {"view a - item ha=left\n", "line 1: unknown alignment: left\n"},
        {"view a - item size=3\n", "line 1: unknown key: size\n"},
        {"view a - item shiny\n", "line 1: unknown flag: shiny\n"},
        {"view a - circle\n", "line 1: unknown kind: circle\n"},
        {"view a - row\nview a - row\n", "line 2: view a exists\n"},
        {"view a b item\n", "line 1: no view b\n"},
        {"view a - row\nview b a item\nremove a\nshow b\n", "line 4: no view b\n"},
        {"view a -\n", "line 1: view takes ID PARENT KIND [OPTION...]\n"},
        {"solve 0 0\n", "line 1: solve takes 3 arguments\n"},
        {"count 1\n", "line 1: count takes 0 arguments\n"},
    };
    for (const auto& [script, message] : bad) {
        const Outcome outcome = Solve(script);
        // A bad line gives status 2, apart from the 3 of a solve that fails on a well-formed
        // script.
        EXPECT_EQ(outcome.status, 2) << script;
        EXPECT_EQ(outcome.err, message) << script;
    }
    // The unknown view x stops the script at its fourth line, so the first two counts are printed
    // and the third is not.
    const Outcome partial = Solve("count\nview a - row\ncount\nhide x\ncount\n");
    EXPECT_EQ(partial.out, "count 0\ncount 1\n");
}

TEST(LayoutSolve, ProgramReadsItsFileAndReportsUsage)
{
    const std::filesystem::path script = std::filesystem::temp_directory_path() / "layout.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program opens it.
    std::ofstream(script) << "view r - row\nview a r item w=7 h=3\nsolve 0 0 0\n";
    const auto solved = telemetry::testing::runProgram(LAYOUT_SOLVE, {script.string()});
    EXPECT_EQ(solved.status, 0) << solved.err;
    // The program must print the same format as the function called directly.
    EXPECT_EQ(solved.out, "size 7 3\napply r 0 0 7 3 0 0 0 0\napply a 0 0 7 3 0 0 0 0\n");
    // A file that cannot be opened has its own status, distinct from a bad line in a file that was
    // read.
    EXPECT_EQ(telemetry::testing::runProgram(LAYOUT_SOLVE, {"/no/such/layout.txt"}).status, 1);
    EXPECT_EQ(telemetry::testing::runProgram(LAYOUT_SOLVE, {}).status, 2);
}

} // namespace
