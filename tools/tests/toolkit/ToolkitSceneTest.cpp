// toolkit-scene as a program: its output, its PNG against a reviewed golden, and its exit statuses.
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

namespace {

using telemetry::testing::DumpOutcome;
using telemetry::testing::readText;

// Runs the scene program on scenes from the fixtures folder and checks its exit status, its two
// output streams and the PNG it saves. Both tests start it through runScene and put their scratch
// files in the system's temporary directory. The grab is compared with a golden picture pixel by
// pixel, while bad input is told apart by status: 1 for a file that cannot be used, 2 for a scene
// with a bad line.
const std::string kFixtures = PROFILER_FIXTURES "/toolkit";

DumpOutcome runScene(const std::vector<std::string>& arguments)
{
    return telemetry::testing::runProgram(TOOLKIT_SCENE, arguments);
}

TEST(ToolkitScene, PrintsDeliveriesAndSavesAGrabLikeTheGolden)
{
    const std::string png = (std::filesystem::temp_directory_path() / "overlap.png").string();
    const DumpOutcome outcome = runScene({"--png", png, kFixtures + "/overlap.scene"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "pre front down 10.00 10.00\nmouse front down 10.00 10.00\n"
                           "pre front up 10.00 10.00\nmouse front up 10.00 10.00\n"
                           "hit 95.00 65.00 inner 15.00 15.00\nhit 110.00 75.00 none\n");
    // TOOLKIT_WRITE_GOLDENS=1 writes the golden anew, for review before it is committed.
    if (std::getenv("TOOLKIT_WRITE_GOLDENS"))
        std::filesystem::copy_file(png, kFixtures + "/overlap.png", std::filesystem::copy_options::overwrite_existing);
    // QImage takes pictures of different formats as unequal, so both go to RGB32 before they are
    // compared.
    const QImage grabbed = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    const QImage golden = QImage(QString::fromStdString(kFixtures + "/overlap.png")).convertToFormat(QImage::Format_RGB32);
    // A picture that does not load has the size 0x0, so a missing golden stops the test here once
    // the grab has loaded.
    ASSERT_EQ(grabbed.size(), golden.size());
    EXPECT_EQ(grabbed, golden);
}

TEST(ToolkitScene, ExitStatusesSayWhatWentWrong)
{
    const DumpOutcome missing = runScene({kFixtures + "/no-such.scene"});
    EXPECT_EQ(missing.status, 1);
    const DumpOutcome unwritable = runScene({"--png", "/no/such/folder/x.png", kFixtures + "/overlap.scene"});
    EXPECT_EQ(unwritable.status, 1);
    const std::filesystem::path bad = std::filesystem::temp_directory_path() / "bad.scene";
    std::ofstream(bad) << "window 10 10\n\nnode a window 1 2 three 4\n";
    const DumpOutcome refused = runScene({bad.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("line 3: not a number: three\n"), std::string::npos) << refused.err;
}

}
