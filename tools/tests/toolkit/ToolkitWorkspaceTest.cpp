// toolkit-workspace as a program: the default layout's print, events and grab, and its exit statuses.
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

namespace {

using telemetry::testing::DumpOutcome;

// Feeds small scripts to the workspace program and checks the printed layout, the events before
// it, the size of the saved grab and the exit statuses. scriptFile turns a script's text into a
// file and runWorkspace starts the program on it. Status 1 stands for files that cannot be read or
// written, status 2 for a script line that is refused, whose number and reason go to standard
// error.
DumpOutcome runWorkspace(const std::vector<std::string>& arguments)
{
    return telemetry::testing::runProgram(TOOLKIT_WORKSPACE, arguments);
}

// Overwrites a file of the same name, so a name may be used again once the program that read it
// has ended. The stream closes before the path is returned.
std::string scriptFile(const std::string& name, const std::string& text)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / name;
    std::ofstream(file) << text;
    return file.string();
}

TEST(ToolkitWorkspace, PrintsTheLayoutAndTheEventsAndSavesAGrab)
{
    const std::string png = (std::filesystem::temp_directory_path() / "workspace.png").string();
    // Only the three types declared ahead of the load get panels in the expected output. Other
    // names of the layout, such as Navigator, appear there just as proxies.
    const std::string script = scriptFile("default.ws",
        "window 800 500\ntype Configuration border\ntype TimeSeries\ntype FrameStats\n"
        "load " PROFILER_SOURCE_DIR "/resources/DefaultWorkspace.json\nresize 800 500\n"
        "snap 1 100 0\nfocus 3\ntoggle FrameStats\nprint\n");
    const DumpOutcome outcome = runWorkspace({"--png", png, script});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The snap gives Configuration 100 of the 800 pixels, so the splitters start at x 100 and are
    // 700 wide. FrameStats is created as panel 3, then destroyed by the toggle, and the print has
    // it as a name in proxy 12122 instead of a frame.
    EXPECT_EQ(outcome.out,
              "created Configuration 1\ncreated TimeSeries 2\nloaded 2 0\ncreated FrameStats 3\nloaded 3 0\n"
              "shown 2 1\nshown 3 1\nshown 1 1\nfocused 3\nsaved 3 1\nshown 3 0\nfocused 0\ndestroyed FrameStats 3\n"
              "static 1 SessionManager 0 0 0 0 0\nstatic 2 Configuration 1 0 0 100 500\n"
              "split - h 0.5000 100 0 700 500\nsplit 1 v 0.5796 100 0 700 500\nproxy 11\n"
              "split 12 h 0.4832 100 0 700 500\nsplit 121 h 0.2500 100 0 700 500\nproxy 1211 Navigator\n"
              "split 1212 v 0.5992 100 0 700 500\nframe 12121 100 0 700 500 2 TimeSeries:2\n"
              "proxy 12122 ConsolePanel SessionStats TraceLog FrameStats\nsplit 122 v 0.5992 0 0 0 0\n"
              "proxy 1221 Sampler MemoryAllocations RedrawnRegions Quelt3dRendering\n"
              "proxy 1222 Quelt3dShaders MetricSummary MetricSequence\n"
              "proxy 2\n");
    const QImage grabbed(QString::fromStdString(png));
    EXPECT_EQ(grabbed.size(), QSize(800, 500));
}

TEST(ToolkitWorkspace, ExitStatusesSayWhatWentWrong)
{
    EXPECT_EQ(runWorkspace({"/no/such.ws"}).status, 1);
    EXPECT_EQ(runWorkspace({scriptFile("missing.ws", "load /no/such/layout.json\n")}).status, 1);
    EXPECT_EQ(runWorkspace({scriptFile("unwritable.ws", "save /no/such/folder/layout.json\n")}).status, 1);
    // The script itself is valid here, so the status comes from the PNG's folder that does not
    // exist.
    EXPECT_EQ(runWorkspace({"--png", "/no/such/folder/x.png", scriptFile("empty.ws", "window 10 10\n")}).status, 1);
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"window 10 10\n\nwindow 1 two\n", "line 3: not a number: two\n"},
        {"type A\ncreate B\n", "line 2: no panel of type B\n"},
        {"type A\ncreate A\nclose 1\nclose 1\n", "line 4: no panel 1\n"},
        {"static A 5\n", "line 1: no such edge: 5\n"},
        {"drag - 3\n", "line 1: no splitter at -\n"},
        {"frobnicate\n", "line 1: unknown line: frobnicate\n"},
        {"print 1\n", "line 1: wrong number of words for print\n"},
    };
    for (const auto& [text, message] : bad) {
        const DumpOutcome refused = runWorkspace({scriptFile("bad.ws", text)});
        EXPECT_EQ(refused.status, 2) << text;
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }
}

}
