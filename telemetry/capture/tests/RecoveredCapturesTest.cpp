// What earlier runs of the program left in the live-capture folder: kept for the user unless a live process still
// claims it, told once, and never put over an earlier recovered capture of the same name.
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/RecoveredCaptures.h"
#include "telemetry/capture/StaleCaptureFiles.h"

#include "platform/fileops/tests/support/ClaimingProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

fs::path write(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> namesOf(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (const fs::path& path : paths) {
        EXPECT_EQ(path.parent_path(), getRecoveredCapturesDirectory());
        names.push_back(path.filename().string());
    }
    return names;
}

TEST(RecoveredCaptures, TheSweepKeepsWhatNoLiveProcessClaimsAndTheUserIsToldOnce)
{
    takeUntoldRecoveredCaptures();  // what other tests of the process left
    const fs::path folder = getTempDataDirectory();
    write(folder / "Telemetry 20210101T000000.kvl", "crashed");
    write(folder / "Telemetry 20210101T000001.rdp", "killed");
    const fs::path held = write(folder / "Telemetry 20210101T000002.kvl", "still capturing");
    const fs::path empty = write(folder / "Telemetry 20210101T000003.kvl", "");
    fs::create_directory(folder / "stale folder");
    platform::testing::ClaimingProcess capturing(held);
    ASSERT_TRUE(capturing.held());

    recoverStaleCaptureFiles();
    EXPECT_FALSE(fs::exists(folder / "Telemetry 20210101T000000.kvl"));
    EXPECT_FALSE(fs::exists(folder / "stale folder"));
    EXPECT_TRUE(fs::exists(held)) << "claimed by a running process";
    EXPECT_TRUE(fs::exists(empty)) << "possibly about to be claimed";
    const std::vector<fs::path> told = takeUntoldRecoveredCaptures();
    EXPECT_THAT(namesOf(told), ElementsAre("Telemetry 20210101T000000.kvl", "Telemetry 20210101T000001.rdp"));
    EXPECT_EQ(readText(told[0]), "crashed");
    EXPECT_THAT(takeUntoldRecoveredCaptures(), IsEmpty()) << "told once";

    // The capturing process crashes; its capture has the name of one recovered before.
    capturing.kill();
    write(folder / "Telemetry 20210101T000000.kvl", "crashed again");
    recoverStaleCaptureFiles();
    EXPECT_FALSE(fs::exists(held));
    EXPECT_THAT(namesOf(takeUntoldRecoveredCaptures()),
                ElementsAre("Telemetry 20210101T000000 (2).kvl", "Telemetry 20210101T000002.kvl"));
    EXPECT_EQ(readText(told[0]), "crashed") << "the earlier one is kept as it was";
}

}
}
