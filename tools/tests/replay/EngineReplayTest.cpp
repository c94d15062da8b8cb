// quelt3d-replay --engine and --edit: pictures equal to direct replay's, result and error lines, edits, exit statuses.
#include "telemetry/threed/tests/support/EngineRuns.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace quelt3d::commands;
using telemetry::testing::quadFrameStart;
using telemetry::testing::quadScene;
using telemetry::testing::readText;
using telemetry::testing::runProgram;

// The same name gives the same path each time, so a test that reuses a name overwrites its earlier
// file.
std::string temporary(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the path reaches the program that reads it.
std::string writeText(const std::string& name, const std::string& text)
{
    const std::string path = temporary(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

class EngineReplay : public testing::Test {
protected:
    // A failed save is fatal here, which keeps the test's body from running without its capture.
    void SetUp() override { ASSERT_TRUE(quadScene(50).save(capture)); }

    const std::string capture = temporary("quads.kvl");
    const std::string png = temporary("engine.png");
};

// Each pass starts the engine afresh with a list one command longer, and compares the picture left
// in `png` with a direct replay of the list's last command. The last list goes from 150 back to
// 120, so an earlier command is asked for after a later one.
TEST_F(EngineReplay, GivesDirectReplaysPictureForEachCommandInTurn)
{
    const std::string direct = temporary("direct.png");
    const std::vector<std::string> lists = {"100", "100,150", "100,150,120"};
    const std::vector<std::string> lines = {
        "result 100 target -1 surface -1 picture 32 32\n",
        "result 150 target 0 surface -1 picture 32 32\n",
        "result 120 target 0 surface -1 picture 32 32\n",
    };
    std::string expected;
    for (size_t i = 0; i < lists.size(); ++i) {
        // Without a comma find_last_of gives npos, and adding 1 wraps to 0, so "100" is taken
        // whole; in "100,150" the comma is at 3 and the rest from 4 is "150".
        const std::string last = lists[i].substr(lists[i].find_last_of(',') + 1);
        ASSERT_EQ(runProgram(QUELT3D_REPLAY, {capture, last, direct}).status, 0) << last;
        const telemetry::testing::DumpOutcome outcome = runProgram(QUELT3D_REPLAY, {"--engine", capture, lists[i], png});
        // The output has a line for each command of the list, so the third pass expects the lines
        // of 100, 150 and 120 in that order.
        expected += lines[i];
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, expected);
        // The files are compared byte for byte, so both modes must also encode the picture alike.
        EXPECT_EQ(readText(png), readText(direct)) << lists[i];
    }
}

TEST_F(EngineReplay, AnEditChangesThePictureOfItsProgram)
{
    const std::string vertex = writeText("vertex.txt", "mov op, va0\nmov v0, va1\n");
    // The swizzle exchanges the first and third components, red and blue, and leaves green and
    // alpha as they were.
    const std::string swapped = writeText("swapped.txt", "mov oc, v0.zyxw\n");
    const std::string draw = std::to_string(quadFrameStart(3) + 1);
    const std::string direct = temporary("direct.png");
    ASSERT_EQ(runProgram(QUELT3D_REPLAY, {capture, draw, direct}).status, 0);
    const telemetry::testing::DumpOutcome outcome =
        runProgram(QUELT3D_REPLAY, {"--edit", vertex, swapped, capture, draw, png});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "result " + draw + " target 0 surface -1 picture 32 32\n");
    EXPECT_NE(readText(png), readText(direct));
    // The control: an edit that passes the colour through unswapped must give the direct picture
    // again, which shows that the difference above comes from the swap and not from editing as
    // such.
    const std::string unchanged = writeText("unchanged.txt", "mov oc, v0\n");
    ASSERT_EQ(runProgram(QUELT3D_REPLAY, {"--edit", vertex, unchanged, capture, draw, png}).status, 0);
    EXPECT_EQ(readText(png), readText(direct));
}

// The statuses told apart are 0 for a picture written, 1 for a file that cannot be read, 2 for
// wrong usage, 3 for a command number outside the capture, 4 for a result without a picture and 5
// for an edit that does not assemble.
TEST_F(EngineReplay, ExitStatusesAndLines)
{
    const std::string vertex = writeText("vertex.txt", "mov op, va0\nmov v0, va1\n");
    const std::string fragment = writeText("fragment.txt", "mov oc, v0\n");
    const std::string broken = writeText("broken.txt", "mov op, va0\nbogus v0, va1\n");
    const std::string draw = std::to_string(quadFrameStart(3) + 1);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        // Only the start of the output is compared, so "edit error " leaves the assembler's own
        // message open.
        std::string out;
        std::string err;  // a part of the errors
    };
    // Command numbers run from 1 to 160 in this capture, so 0 and 161 are the nearest numbers
    // outside it; a scene of another length needs other numbers here.
    const Case cases[] = {
        {"an empty item", {"--engine", capture, "1,,2", png}, 2, "", "usage"},
        {"a trailing comma", {"--engine", capture, "1,", png}, 2, "", "usage"},
        {"normal mode", {"--normal", "--engine", capture, "1", png}, 2, "", "usage"},
        {"edit without its files", {"--edit", vertex, capture, "1", png}, 2, "", "usage"},
        {"the engine with a frame", {"--engine", "--frame", "2", capture, png}, 2, "", "usage"},
        {"an edit with standby", {"--standby-until", "2", "--edit", vertex, fragment, capture, draw, png}, 2, "",
         "usage"},
        {"the engine on the software stage", {"--software-stage", "--engine", capture, "1", png}, 2, "", "usage"},
        {"a command past the last", {"--engine", capture, "5,161", png}, 3, "", "no command 161: the capture holds 160"},
        {"command 0", {"--engine", capture, "0", png}, 3, "", "no command 0"},
        {"no picture after configuring the back buffer", {"--engine", capture, "1", png}, 4,
         "result 1 target 0 surface -1 no picture\n", ""},
        {"an edit that does not assemble", {"--edit", broken, fragment, capture, draw, png}, 5, "edit error ", ""},
        {"an edit file that cannot be read", {"--edit", temporary("absent.txt"), fragment, capture, draw, png}, 1,
         "", "cannot read"},
        {"a present, then a clear", {"--engine", capture, "13,14", png}, 0,
         "result 13 target -1 surface -1 picture 32 32\nresult 14 target 0 surface -1 picture 32 32\n", ""},
    };
    for (const Case& c : cases) {
        // A picture left by the case before would otherwise pass for this run's own when its
        // existence is checked below.
        std::filesystem::remove(png);
        const telemetry::testing::DumpOutcome outcome = runProgram(QUELT3D_REPLAY, c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out.substr(0, c.out.size()), c.out) << c.name;
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << c.name << ": " << outcome.err;
        // The picture must exist exactly when the status is 0; every failing case must leave none
        // behind.
        EXPECT_EQ(std::filesystem::exists(png), c.status == 0) << c.name;
    }
}

// A back buffer configured without pixels (which the checks refuse) has no picture to write, after a clear as
// after the configuration.
TEST(EngineReplayErrors, ATargetWithoutPixelsHasNoPicture)
{
    // The list "1,2" asks for a result after each of the two commands. Both fail, and each result
    // is followed by the error of its own command: 3669 for the configuration, then 3698 for the
    // clear.
    quelt3d::testing::CaptureWriter capture;
    capture.call<Cmd_Context3D_configureBackBuffer>([](Cmd_Context3D_configureBackBuffer& c) { c.width = 0, c.height = 0; });
    capture.call<Cmd_Context3D_clear>([](Cmd_Context3D_clear& c) { c.mask = 7; });
    const std::string path = temporary("pixelless.kvl"), png = temporary("pixelless.png");
    ASSERT_TRUE(capture.save(path));
    std::filesystem::remove(png);
    const telemetry::testing::DumpOutcome outcome = runProgram(QUELT3D_REPLAY, {"--engine", path, "1,2", png});
    EXPECT_EQ(outcome.status, 4) << outcome.err;
    EXPECT_EQ(outcome.out, "result 1 target 0 surface -1 no picture\n"
                           "error 3669 frame 1: Context3D.configureBackBuffer(0, 0, 0, false)\n"
                           "result 2 target 0 surface -1 no picture\n"
                           "error 3698 frame 1: Context3D.clear(0, 0, 0, 0, 0, 0, ALL)\n");
    // Errors of replayed commands belong to the standard output, beside their results, so the
    // error stream stays empty even though the status is 4.
    EXPECT_EQ(outcome.err, "");
    EXPECT_FALSE(std::filesystem::exists(png));
}

// A present in a frame without a clear fails; the error stays in later results of the same context.
TEST(EngineReplayErrors, ReportTheFailingCommandAndItsFrame)
{
    // The two calls added at the end are commands 17 and 18. A longer scene would shift both
    // numbers, and the frame number in the expected lines as well.
    quelt3d::testing::CaptureWriter capture = quadScene(2);
    capture.frameStart();
    capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    capture.call<Cmd_Context3D_setCulling>([](Cmd_Context3D_setCulling&) {});
    const std::string path = temporary("failing.kvl"), png = temporary("failing.png");
    ASSERT_TRUE(capture.save(path));
    const telemetry::testing::DumpOutcome outcome = runProgram(QUELT3D_REPLAY, {"--engine", path, "17,18", png});
    EXPECT_EQ(outcome.status, 4) << outcome.err;
    // Command 18 is not at fault itself: its error line still names the present of frame 4, while
    // its own result line already shows target 0 instead of -1.
    EXPECT_EQ(outcome.out,
              "result 17 target -1 surface -1 no picture\nerror 3692 frame 4: Context3D.present()\n"
              "result 18 target 0 surface -1 no picture\nerror 3692 frame 4: Context3D.present()\n");
}

}
