// The default layout as a fixture: frames, tabs, fronts, bars and hidden tabs; saving and loading, also of mutated
// layouts, and the writer's limits; restored windows on the work area; reanimation, proxies and unknown tab types;
// panels found by id; focus; a panel closing itself.
#include "toolkit/tests/WorkspaceTestSupport.h"

#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelui/utility/OS_MonitorInfo.h"

#include <QTabBar>
#include <QTest>
#include <QTabWidget>

#include <cfloat>
#include <cstring>
#include <fstream>
#include <limits>

namespace toolkit_tests {
namespace {

// The tests read the layout resource from the source tree, so an edit to that file can break the
// expected frames, ids and numbers below, as well as the texts the mutations look for.
const std::string kFixture = PROFILER_SOURCE_DIR "/resources/DefaultWorkspace.json";
// Script lines that go before a "load", so the string has to end in a newline. Navigator,
// ConsolePanel and Quelt3dShaders are left out on purpose: they have no creator and show up in the
// printout as a proxy or as hidden tabs.
const char* const kTypes = "type Configuration border\ntype SessionManager border\ntype TimeSeries\ntype FrameStats\n"
                           "type SessionStats\ntype TraceLog\ntype Sampler\ntype MemoryAllocations\ntype RedrawnRegions\n"
                           "type Quelt3dRendering\ntype MetricSummary\ntype MetricSequence\n";

// Opened as binary so that byte comparisons see no newline translation. A file that cannot be
// opened gives an empty string, not an error.
std::string readFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// TMPDIR has to be set, because the result of getenv goes straight into a path. Several tests
// share names such as first.json, so each one writes its file before reading it.
std::string tmpFile(const std::string& name) { return (std::filesystem::path(std::getenv("TMPDIR")) / name).string(); }

// Panels that keep the state they were given and give it back unchanged; one may be tabless.
class KeeperPanel : public TabPanel {
public:
    KeeperPanel(Workspace* workspace, WorkspaceFrameBase* frame, const std::string& type)
        : TabPanel(workspace, frame, type, u"keeper")
    {
    }
    // Behaviour hangs on the type name, so a layout chooses it simply by listing "Lone", "Fixed"
    // or "Closer" among its tabs.
    bool AllowTabless() const override { return GetTabType() == "Lone"; }
    bool AllowClose() const override { return closable_; }
    void SetClosable(bool closable) { closable_ = closable; }
    // The whole list is replaced by what was loaded, so a difference between two saves cannot come
    // from the panel itself.
    void DoSaveStateData(PropList* state) override { *state = kept_; }
    void DoLoadStateData(PropList* state) override { kept_ = *state; }
    bool UI_DoMouseEvent(qelui::ui::UI_Node* target, qelui::ui::MouseEvent& event) override
    {
        // A panel that closes itself from its own press.
        if (GetTabType() == "Closer" && event.GetAction() == qelui::ui::kMouseAction_Down)
            WorkspaceUtils::CloseTab(GetWorkspace(), this);
        // Nothing of the panel is touched after CloseTab, as closing may drop the last reference
        // to it.
        return true;
    }

private:
    PropList kept_;
    // The base class is constructed first, so the type can already be asked for here. Only "Fixed"
    // starts out refusing to close, until SetClosable changes it.
    bool closable_ = GetTabType() != "Fixed";
};

// The inherited constructor passes the type name to TabCreator, and GetTabType hands it on to each
// panel, so one class serves for every keeper type.
class KeeperCreator : public TabCreator {
public:
    using TabCreator::TabCreator;
    TabPanelP CreateTabPanel(Workspace* workspace, WorkspaceFrameBase* frame) override
    {
        return new KeeperPanel(workspace, frame, GetTabType());
    }
};

// Has to run before the layout is loaded, since a type without a creator gets no panel. That is
// why its callers start the script with a bare "window" line and send "load" afterwards.
void registerKeepers(Workspace& workspace, std::initializer_list<const char*> types)
{
    for (const char* type : types)
        workspace.RegisterTabCreator(std::make_unique<KeeperCreator>(type));
}

// Node names are paths from the root: 12122 is first, second, first, second, second. A proxy takes
// no room, so split 12 still has the full 1000 by 700. Four pixels go to each splitter between
// shown parts: 0.4832 of 996 is 481, and the second part starts at 485 with 515 left. Likewise
// 0.5992 of 696 is 417, which leaves 279 below 421.
TEST(WorkspaceState, TheDefaultLayoutShowsItsFramesTabsFrontsBarsAndHiddenTabs)
{
    // The resize after the load gives the expected numbers a known size, whatever size the layout
    // brings.
    ScriptRun run(std::string("window 1000 700\n") + kTypes + "load " + kFixture + "\nresize 1000 700\nprint\n");
    ASSERT_EQ(run.Status(), 0) << run.Err();
    EXPECT_NE(run.Out().find("static 1 SessionManager 1 0 0 0 0\nstatic 2 Configuration 2 0 0 0 0\n"
                             "split - h 0.5000 0 0 1000 700\nsplit 1 v 0.5796 0 0 1000 700\nproxy 11\n"
                             "split 12 h 0.4832 0 0 1000 700\nsplit 121 h 0.2500 0 0 481 700\nproxy 1211 Navigator\n"
                             "split 1212 v 0.5992 0 0 481 700\nframe 12121 0 0 481 417 3 TimeSeries:3\n"
                             "frame 12122 0 421 481 279 4 FrameStats:4 SessionStats:5 TraceLog:6\nhidden 12122 ConsolePanel\n"
                             "split 122 v 0.5992 485 0 515 700\n"
                             "frame 1221 485 0 515 417 7 Sampler:7 MemoryAllocations:8 RedrawnRegions:9 Quelt3dRendering:10\n"
                             "frame 1222 485 421 515 279 11 MetricSummary:11 MetricSequence:12\nhidden 1222 Quelt3dShaders\n"
                             "proxy 2\n"),
              std::string::npos)
        << run.Out();
    // Every panel got its settings; only the front ones show.
    EXPECT_NE(run.Out().find("loaded 3 0\n"), std::string::npos);
    // Panels 7 and 8 share frame 1221, whose front tab is 7, so 8 exists but stays hidden.
    EXPECT_EQ(run.GetWorkspace().FindTabPanel(8)->UI_IsShown(), false);
    EXPECT_EQ(run.GetWorkspace().FindTabPanel(7)->UI_IsShown(), true);
    expectQtMatchesModel(run);
    auto* frame = static_cast<QTabWidget*>(run.Script().GetView().WidgetOf(run.GetWorkspace().FindTabPanel(4)->GetFrame()));
    // The hidden ConsolePanel of this frame gets no Qt tab: only FrameStats, SessionStats and
    // TraceLog count.
    EXPECT_EQ(frame->count(), 3);
    EXPECT_EQ(frame->currentIndex(), 0);
    EXPECT_TRUE(frame->tabBar()->isVisible());
    EXPECT_EQ(frame->tabText(2), "TraceLog");
}

// The first save is compared with a second one and not with the fixture, because the writer's
// spacing differs: the fixture has a space after a colon, the saved text has none.
TEST(WorkspaceState, SavingWhatWasLoadedGivesTheSameBytes)
{
    ScriptRun run("window 800 600\n");
    // MetricSequence and Quelt3dRendering get no creator here, so their records have to survive
    // without a panel to save them.
    registerKeepers(run.GetWorkspace(), {"Configuration", "SessionManager", "TimeSeries", "FrameStats", "SessionStats",
                                         "TraceLog", "Sampler", "MemoryAllocations", "RedrawnRegions", "MetricSummary"});
    const std::string first = tmpFile("first.json");
    const std::string second = tmpFile("second.json");
    std::istringstream script("load " + kFixture + "\nsave " + first + "\nload " + first + "\nsave " + second + '\n');
    ASSERT_EQ(run.Script().Run(script), 0);
    EXPECT_EQ(readFile(first), readFile(second));
    // Settings, hidden tabs and the instance data came through; the types without a creator stayed.
    PropList saved;
    std::string reason;
    ASSERT_TRUE(qelcore::proplist::utils::ReadPropListFile(first, saved, reason)) << reason;
    PropList fixture;
    ASSERT_TRUE(qelcore::proplist::utils::ReadPropListFile(kFixture, fixture, reason));
    EXPECT_EQ(*saved.GetSubList("WSInstanceData"), *fixture.GetSubList("WSInstanceData"));
    // The same bytes held in memory (a resource) read to the same list; broken bytes leave a list as it was.
    PropList fromBytes;
    ASSERT_TRUE(qelcore::proplist::utils::ReadPropList(readFile(kFixture), fromBytes, reason)) << reason;
    EXPECT_EQ(fromBytes, fixture);
    // The first text is valid JSON, but its list holds a number where a string is needed; the
    // second one just ends too early. After both, the list still has to equal the fixture.
    EXPECT_FALSE(qelcore::proplist::utils::ReadPropList("{\"a\": [1]}", fromBytes, reason));
    EXPECT_FALSE(qelcore::proplist::utils::ReadPropList("{\"a\": ", fromBytes, reason));
    EXPECT_EQ(fromBytes, fixture);
    // The texts below are written without a space after the colon, as the writer puts them.
    const std::string text = readFile(first);
    for (const char* kept : {"\"Tree.sampler.sortColumn\":\"totalTime\"", "\"ConsoleViewState\":1", "Quelt3dShaders",
                             "\"MetricSequence\"", "\"Tree.sequence.openAll\":true", "\"Navigator\""})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores. Both texts are raw JSON, quotes and escapes included.
struct Mutation {
    const char* name;
    const char* from;
    const char* to;
};

// Changes of the default layout's text, each to the first place the text stands.
const Mutation kMutations[] = {
    {"StateNumberBeyondAFloat", "\"ConsoleViewState\": 1", "\"ConsoleViewState\": 1e39"},
    {"StateNumberBelowAFloat", "\"ConsoleViewState\": 1", "\"ConsoleViewState\": -1.5e300"},
    {"StateNumberTooSmallForAFloat", "\"ConsoleViewState\": 1", "\"ConsoleViewState\": 4.9e-324"},
    {"PlaceBeyondAFloat", "\"Place\": 0.5796", "\"Place\": 1e39"},
    {"FrontTabBeyondAFloat", "\"CurrTab\": 0", "\"CurrTab\": 1e39"},
    {"MonitorCountBeyondAFloat", "\"NumMonitors\": 1", "\"NumMonitors\": 1e308"},
    {"NegativeZero", "\"Place\": 0.5,", "\"Place\": -0,"},
    {"TextWithControlsAndEscapes", "\"totalTime\"", "\"a\\u0000b\\n\\\"\\u00e9\\ud83d\\ude00\""},
    {"TextWithALoneSurrogate", "\"totalTime\"", "\"x\\ud800y\""},
    {"HugeWindow", "\"TopLevelFrame-0\": {", "\"TopLevelFrame-0\": {\"SzPos\": [\"0\", \"0\", \"2000000000\", \"30000\"],"},
    {"DeepPanelState", "\"ConsoleViewState\": 1",
     "\"A\": {\"B\": {\"C\": {\"D\": {\"E\": {\"F\": {\"G\": [\"x\"]}}}}}}, \"ConsoleViewState\": 1"},
    {"EmptyKeyAndList", "\"ConsoleViewState\": 1", "\"\": [], \"ConsoleViewState\": 1"},
};

// Carries no state of its own; each entry of kMutations becomes one test with its own workspace.
class MutatedLayouts : public testing::TestWithParam<Mutation> {};

// What loads is saved so that it loads again, and saving that gives the same bytes.
TEST_P(MutatedLayouts, ThatLoadSaveToWhatLoadsAndSavesTheSame)
{
    std::string text = readFile(kFixture);
    // Only the first match is changed, so the text has to be exact: the comma in "Place": 0.5,
    // keeps that entry from hitting 0.5796. A text that is no longer in the fixture fails the
    // test, which would otherwise run on an unchanged layout.
    const size_t at = text.find(GetParam().from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(GetParam().from), GetParam().to);
    const std::string mutated = tmpFile("mutated.json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the script loads it.
    std::ofstream(mutated, std::ios::binary) << text;

    ScriptRun run("window 800 600\n");
    registerKeepers(run.GetWorkspace(), {"Configuration", "SessionManager", "TimeSeries", "FrameStats", "SessionStats",
                                         "TraceLog", "Sampler", "MemoryAllocations", "RedrawnRegions", "MetricSummary"});
    std::istringstream load("load " + mutated + '\n');
    // Refusing a mutated layout is a valid outcome, so the test is skipped, not failed. The rule
    // about equal saves holds only for what was accepted.
    if (run.Script().Run(load) != 0)
        GTEST_SKIP() << "refused: " << run.Err();
    const std::string first = tmpFile("first.json");
    const std::string second = tmpFile("second.json");
    std::istringstream script("save " + first + "\nload " + first + "\nsave " + second + '\n');
    // Every layout that was accepted has to be accepted again after the first save, so here a
    // refusal is a failure.
    ASSERT_EQ(run.Script().Run(script), 0) << run.Err();
    EXPECT_EQ(readFile(first), readFile(second));
    // The writer puts everything on one line, and a line break inside a string has to stay
    // escaped.
    EXPECT_EQ(readFile(first).find('\n'), std::string::npos);
}

// The lambda puts the mutation's name in place of an index, so a failing test ends in, say,
// /NegativeZero.
INSTANTIATE_TEST_SUITE_P(Toolkit, MutatedLayouts, testing::ValuesIn(kMutations),
                         [](const testing::TestParamInfo<Mutation>& param) { return param.param.name; });

// JSON has no infinity and no NaN. Infinities are therefore saved as the largest finite float of
// their sign, and a NaN is left out together with its key.
TEST(WorkspaceState, TheWriterWritesNothingItsReaderWouldRefuse)
{
    const std::string file = tmpFile("limits.json");
    PropList numbers;
    numbers.SetFloatValue("up", std::numeric_limits<float>::infinity());
    numbers.SetFloatValue("down", -std::numeric_limits<float>::infinity());
    numbers.SetFloatValue("none", std::numeric_limits<float>::quiet_NaN());
    qelcore::proplist::utils::WritePropListFile(file, numbers);
    PropList read;
    std::string reason;
    ASSERT_TRUE(qelcore::proplist::utils::ReadPropListFile(file, read, reason)) << reason;
    float value = 0;
    EXPECT_TRUE(read.GetFloatValue("up", value) && value == FLT_MAX);
    EXPECT_TRUE(read.GetFloatValue("down", value) && value == -FLT_MAX);
    // The value type None shows that the key is absent, not that it came back as zero.
    EXPECT_EQ(read.GetValueType("none"), PropList::ValueType::None);

    // Too large or too deep for the reader: nothing is written, what was there stays.
    PropList large;
    // 69 MB of UTF-8: three bytes for each euro sign.
    large.SetStringValue("text", std::u16string(23u << 20, u'\u20AC'));
    PropList deep;
    PropList* level = &deep;
    // NewSubList returns the new child, so each pass goes one level down, to 1100 nested lists
    // under one root.
    for (int i = 0; i < 1100; ++i)
        level = level->NewSubList("d");
    // The file still holds the numbers written above. Reading it after each exception shows that a
    // refused write neither truncated nor replaced it.
    for (const PropList* refused : {&large, &deep}) {
        EXPECT_THROW(qelcore::proplist::utils::WritePropListFile(file, *refused), qelcore::filesupport::FileException);
        EXPECT_TRUE(qelcore::proplist::utils::ReadPropListFile(file, read, reason)) << reason;
    }
}

// The SessionStats counter goes up with each save. Panel 5 saves 1 when it closes and 13 loads
// that 1; saving the layout makes it 2, closing 13 makes it 3, and 14 loads 3.
TEST(WorkspaceState, ClosedTabsComeBackInTheirFramePlaceAndStateAndProxiesInPlace)
{
    ScriptRun run(std::string("window 1000 700\n") + kTypes + "load " + kFixture +
                  "\nresize 1000 700\nclose 5\nclose 5\ncreate SessionStats\nprint\ntoggle TimeSeries\nprint\ntoggle TimeSeries\nprint\n");
    EXPECT_EQ(run.Status(), 2);
    EXPECT_EQ(run.Err(), "line 17: no panel 5\n");
    std::istringstream rest("create SessionStats\nprint\nsave " + tmpFile("s.json") + "\nclose 13\ncreate SessionStats\nprint\n"
                            "toggle TimeSeries\nprint\ntoggle TimeSeries\nprint\n");
    ASSERT_EQ(run.Script().Run(rest), 0);
    const std::string out = run.Out();
    // Closing saved the counter; the new panel takes it back in the second place, in front.
    EXPECT_NE(out.find("saved 5 1\ndestroyed SessionStats 5\ncreated SessionStats 13\nloaded 13 1\nshown 4 0\nshown 13 1\n"),
              std::string::npos)
        << out;
    // SessionStats is back between its old neighbours, and the 13 after the rectangle says that it
    // is the front tab.
    EXPECT_NE(out.find("frame 12122 0 421 481 279 13 FrameStats:4 SessionStats:13 TraceLog:6\n"), std::string::npos) << out;
    // Saved once by the layout, once more by closing: the count goes on.
    EXPECT_NE(out.find("created SessionStats 14\nloaded 14 3\n"), std::string::npos) << out;
    // A lone tab toggled away leaves a proxy whose sibling takes the room; it comes back where it was.
    EXPECT_NE(out.find("proxy 12121 TimeSeries\nframe 12122 0 0 481 700 14"), std::string::npos) << out;
    // The panel that comes back is a new one, with id 15 instead of 3, but its frame has its old
    // 481 by 417 again.
    EXPECT_NE(out.find("frame 12121 0 0 481 417 15 TimeSeries:15\nframe 12122 0 421 481 279"), std::string::npos) << out;
    expectQtMatchesModel(run);
}

TEST(WorkspaceState, TabTypesWithoutACreatorSurviveAndComeBackWhenOneIsThere)
{
    const std::string saved = tmpFile("unknown.json");
    // Only two types have creators, and both live in frame 12122. With no panel in any other
    // frame, this one fills the window, while TraceLog waits beside ConsolePanel in the hidden
    // list.
    ScriptRun run("window 1000 700\ntype FrameStats\ntype SessionStats\nload " + kFixture + "\nresize 1000 700\nsave " + saved + "\nprint\n");
    ASSERT_EQ(run.Status(), 0) << run.Err();
    EXPECT_NE(run.Out().find("frame 12122 0 0 1000 700 1 FrameStats:1 SessionStats:2\nhidden 12122 ConsolePanel TraceLog\n"),
              std::string::npos)
        << run.Out();
    std::istringstream more("type TraceLog\nload " + saved + "\nresize 1000 700\ncreate TraceLog\nprint\n");
    ASSERT_EQ(run.Script().Run(more), 0);
    // The second load makes new panels, 3 and 4, and TraceLog leaves the hidden list for the third
    // place with id 5.
    EXPECT_NE(run.Out().find("frame 12122 0 0 1000 700 5 FrameStats:3 SessionStats:4 TraceLog:5\nhidden 12122 ConsolePanel\n"),
              std::string::npos)
        << run.Out();
    // The tabs of unknown types kept their settings.
    EXPECT_NE(readFile(saved).find("\"Tree.sampler.sortColumn\":\"totalTime\""), std::string::npos);
}

// Panel A:1 is there to be disturbed: after every refused load the window, the frame and the id
// have to be what they were.
TEST(WorkspaceState, UnreadableStatesChangeNothing)
{
    ScriptRun run("window 300 200\ntype A\ncreate A\n");
    PropList state;
    std::string reason;
    EXPECT_FALSE(run.GetWorkspace().LoadState(state, reason));
    EXPECT_EQ(reason, "not a workspace layout");
    // The version string alone is not enough, as a layout without any window is refused too.
    state.SetStringValue("QEL_Wrkspce", u"1.2");
    EXPECT_FALSE(run.GetWorkspace().LoadState(state, reason));
    PropList deep = frameOf({"A"});
    // Each pass puts the tree so far into the first part of a new splitter, which ends in 70
    // nested splitters.
    for (int i = 0; i < 70; ++i)
        deep = splitOf(false, 0.5f, deep, frameOf({}));
    *state.NewSubList("TopLevelFrame-0") = deep;
    EXPECT_FALSE(run.GetWorkspace().LoadState(state, reason));
    EXPECT_EQ(reason, "splitters nested too deeply");
    // The tree is still too deep, but the outermost splitter now lacks its second part, and that
    // is the reason reported.
    state.GetSubList("TopLevelFrame-0")->GetSubList("Splitter")->RemoveValue("Sub2");
    EXPECT_FALSE(run.GetWorkspace().LoadState(state, reason));
    EXPECT_EQ(reason, "a splitter lacks a part");
    // A frame of a hundred thousand tabs makes none of them.
    *state.NewSubList("TopLevelFrame-0") = frameOf(std::vector<std::string>(100000, "A"));
    EXPECT_FALSE(run.GetWorkspace().LoadState(state, reason));
    EXPECT_EQ(reason, "too many frames or tabs");
    // Five loads were refused by now, and the printout still shows the one panel with its first id
    // and size.
    EXPECT_EQ(run.Printed(), "frame - 0 0 300 200 1 A:1\n");
    ScriptRun garbage("load " + kFixture + ".missing\n");
    EXPECT_EQ(garbage.Status(), 1);
}

// The four strings of SzPos are left, top, width and height. In the second case top plus height
// would be 4000000000, more than a signed 32-bit integer holds.
TEST(WorkspaceState, AWindowSavedOffEveryScreenComesOntoThePrimary)
{
    PropList tree = frameOf({"A"});
    const std::string file = layoutFile(tree);
    PropList state;
    std::string reason;
    ASSERT_TRUE(qelcore::proplist::utils::ReadPropListFile(file, state, reason));
    ScriptRun run("type A\n");
    // Far away, and so far that its edges would overflow.
    for (const PropList::StringList& place : {PropList::StringList{u"-9000", u"20000", u"300", u"200"},
                                              PropList::StringList{u"2000000000", u"2000000000", u"300", u"2000000000"}}) {
        state.GetSubList("TopLevelFrame-0")->SetStringListValue("SzPos", place);
        ASSERT_TRUE(run.GetWorkspace().LoadState(state, reason)) << reason;
        const Rect32 bounds = run.Window().GetBounds();
        // The width is kept exactly. The place depends on the screen the test runs on, so only
        // upper limits are checked for left and top.
        EXPECT_EQ(bounds.width, 300);
        EXPECT_LT(bounds.left, 100);
        EXPECT_LT(bounds.top, 100);
    }
}

TEST(WorkspaceState, RestoredWindowsFitTheWorkAreaAndAreNoSmallerThanTheLeastSize)
{
    PropList state;
    std::string reason;
    ASSERT_TRUE(qelcore::proplist::utils::ReadPropListFile(layoutFile(frameOf({"A"})), state, reason));
    Rect32 area;
    ASSERT_TRUE(qelui::utility::OS_MonitorInfo(true).GetMonitorRect(0, area));
    // The least window size is 200 by 150. On a smaller work area it could not fit, and the
    // expectations below would contradict each other.
    ASSERT_GE(area.width, 200);
    ASSERT_GE(area.height, 150);
    ScriptRun run("type A\n");
    // Puts one place into the same layout, loads it into the same window and returns the bounds
    // that came out, so that each case replaces the one before.
    const auto restored = [&](PropList::StringList place) {
        state.GetSubList("TopLevelFrame-0")->SetStringListValue("SzPos", place);
        EXPECT_TRUE(run.GetWorkspace().LoadState(state, reason)) << reason;
        return run.Window().GetBounds();
    };
    EXPECT_EQ(restored({u"0", u"0", u"30000", u"30000"}), area);
    // The corner moves from -50 to that of the work area, the width is cut from 30000 to the
    // area's, and the height grows from 100 to 150.
    EXPECT_EQ(restored({u"-50", u"-50", u"30000", u"100"}), Rect32(area.left, area.top, area.width, 150));
    const Rect32 tiny = restored({u"10", u"20", u"1", u"1"});
    EXPECT_EQ(tiny.width, 200);
    EXPECT_EQ(tiny.height, 150);
}

// Ids are given in layout order: A:1 and B:2 on the left, A:3 on the right.
TEST(WorkspaceState, PanelsAreFoundByIdWhereverTheyMoveAndNeverAfterClosing)
{
    ScriptRun run("window 404 300\ntype A\ntype B\nload " +
                  layoutFile(splitOf(false, 0.5f, frameOf({"A", "B"}), frameOf({"A"}))) + '\n');
    Workspace& workspace = run.GetWorkspace();
    TabPanel* moved = workspace.FindTabPanel(2);
    WorkspaceFrameBase* right = workspace.FindTabPanel(3)->GetFrame();
    ASSERT_TRUE(WorkspaceUtils::MoveTab(&workspace, moved, right, 0));
    EXPECT_EQ(WorkspaceUtils::FindTabFromTabPanelID(&workspace, 2), moved);
    EXPECT_EQ(moved->GetFrame(), right);
    // The moved panel keeps id 2, stands before A:3 and is in front. The window is 404 wide, so
    // that two parts of 200 are left beside the four pixels of the splitter.
    EXPECT_EQ(run.Printed(), "split - h 0.5000 0 0 404 300\nframe 1 0 0 200 300 1 A:1\nframe 2 204 0 200 300 2 B:2 A:3\n");
    expectQtMatchesModel(run);
    EXPECT_TRUE(WorkspaceUtils::CloseTab(&workspace, moved));
    EXPECT_EQ(WorkspaceUtils::FindTabFromTabPanelID(&workspace, 2), nullptr);
    // Closing the same panel again is refused and reported as false.
    EXPECT_FALSE(WorkspaceUtils::CloseTab(&workspace, moved));
    EXPECT_EQ(moved->GetWorkspace(), nullptr);
    // Ids are never given again.
    EXPECT_EQ(WorkspaceUtils::CreateOrReanimateTab(&workspace, "B")->GetID(), 4u);
    bool front = false;
    EXPECT_TRUE(WorkspaceUtils::TabIsShown(&workspace, "B", &front));
    EXPECT_TRUE(front);
    // A:1 and A:3 are both open, and the first one has to be found.
    EXPECT_EQ(WorkspaceUtils::FindFirstTabOfType(&workspace, "A")->GetID(), 1u);
}

TEST(WorkspaceState, PressesFocusPanelsAndNewTabsGoToTheLastTouchedFrame)
{
    ScriptRun run("window 404 300\ntype A\ntype B\ntype C\nload " +
                  layoutFile(splitOf(false, 0.5f, frameOf({"A"}), frameOf({"B"}))) + '\n');
    Workspace& workspace = run.GetWorkspace();
    QWidget* host = run.Script().GetView().HostWidgetOf(workspace.FindTabPanel(2));
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // Queued events are delivered first, so that everything the click set off has reached the
    // output.
    toolkit::workspacescript::DeliverPendingEvents();
    EXPECT_NE(run.Out().find("focused 2\n"), std::string::npos) << run.Out();
    EXPECT_EQ(workspace.GetLastTouchedTabPanel(), workspace.FindTabPanel(2));
    // The new tab goes beside the touched one and, being put in front, takes Qt's focus with it.
    std::istringstream more("create C\nclose 3\nprint\n");
    ASSERT_EQ(run.Script().Run(more), 0);
    EXPECT_NE(run.Out().find("focused 3\n"), std::string::npos) << run.Out();
    // Id 0 means no panel. Closing the focused panel 3 leaves the focus empty and does not pass it
    // to B:2.
    EXPECT_NE(run.Out().find("focused 0\n"), std::string::npos) << run.Out();
    EXPECT_EQ(workspace.GetFocusedTabPanel(), nullptr);
    EXPECT_NE(run.Out().find("frame 2 204 0 200 300 2 B:2\nhidden 2 C\n"), std::string::npos) << run.Out();
}

// The panels are Lone:1 on the left, then Fixed:2 and Closer:3 on the right.
TEST(WorkspaceState, TabBarsFollowTheirPanelsAndAPanelMayCloseItselfFromItsOwnPress)
{
    ScriptRun run("window 404 300\n");
    registerKeepers(run.GetWorkspace(), {"Lone", "Fixed", "Closer"});
    std::istringstream script("load " + layoutFile(splitOf(false, 0.5f, frameOf({"Lone"}), frameOf({"Fixed", "Closer"}))) + '\n');
    ASSERT_EQ(run.Script().Run(script), 0);
    Workspace& workspace = run.GetWorkspace();
    qelworkspace::qt::MainWindowView& view = run.Script().GetView();
    auto* lone = static_cast<QTabWidget*>(view.WidgetOf(workspace.FindTabPanel(1)->GetFrame()));
    auto* pair = static_cast<QTabWidget*>(view.WidgetOf(workspace.FindTabPanel(2)->GetFrame()));
    // A single tab that allows it is shown without a tab bar; the pair needs its bar to switch
    // between tabs.
    EXPECT_FALSE(lone->tabBar()->isVisible());
    EXPECT_TRUE(pair->tabBar()->isVisible());
    // The Qt style decides on which side of a tab the close button sits, so both sides are asked.
    const auto closeButton = [&](int index) {
        return pair->tabBar()->tabButton(index, QTabBar::RightSide) || pair->tabBar()->tabButton(index, QTabBar::LeftSide);
    };
    EXPECT_FALSE(closeButton(0));
    EXPECT_TRUE(closeButton(1));
    EXPECT_FALSE(WorkspaceUtils::CloseTab(&workspace, workspace.FindTabPanel(2)));

    // Closer has to be in front, as otherwise its host is hidden and would not be there for the
    // press.
    pair->setCurrentIndex(1);
    toolkit::workspacescript::DeliverPendingEvents();
    ASSERT_EQ(workspace.FindTabPanel(3)->GetFrame()->GetFrontTab(), workspace.FindTabPanel(3));
    // This reference keeps the panel alive after it closes itself, so that its host and its
    // reference count can still be asked for.
    const boost::intrusive_ptr<TabPanel> closer = workspace.FindTabPanel(3);
    QWidget* host = view.HostWidgetOf(closer.get());
    // Only a press is sent, without a release: the panel closes on the press, and its host may be
    // gone afterwards.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(workspace.FindTabPanel(3), nullptr);
    EXPECT_EQ(view.HostWidgetOf(closer.get()), nullptr);
    EXPECT_EQ(pair->count(), 1);
    toolkit::workspacescript::DeliverPendingEvents();
    // Once the pending events are delivered, the test's own pointer has to be the last reference;
    // a higher count would mean that something still holds the closed panel.
    EXPECT_EQ(closer->GetRefCount(), 1);
    expectQtMatchesModel(run);

    // A panel that comes to allow closing gets its button with the next layout.
    static_cast<KeeperPanel*>(workspace.FindTabPanel(2))->SetClosable(true);
    // Changing the flag alone does not reach Qt; the button is brought up to date by the layout
    // pass.
    workspace.ReLayoutTopLevelWindows();
    EXPECT_TRUE(closeButton(0));
}

}
}
