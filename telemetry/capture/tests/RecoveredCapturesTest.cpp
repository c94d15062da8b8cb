// What earlier runs of the program left in the live-capture folder: kept for the user unless a live process still
// claims it or it holds no frame, told once, never put over an earlier recovered capture of the same name, offered
// by a name it opens by, and never left in part where it could not be kept.
#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/CapturesNotKept.h"
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/PathStrings.h"
#include "telemetry/capture/RecoveredCaptures.h"
#include "telemetry/capture/StaleCaptureFiles.h"
#include "telemetry/capture/tests/support/KvlFiles.h"

#include "platform/fileops/tests/support/ClaimingProcess.h"
#include "platform/fileops/tests/support/FileSizeLimit.h"
#include "platform/fileops/tests/support/OtherFileSystem.h"
#include "platform/unicode/Utf16.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

fs::path write(const fs::path& file, const Bytes& bytes)
{
    writeFile(file, bytes);
    return file;
}

Bytes kvlOf(int frames)
{
    KvlOptions options;
    options.frames = frames;
    return makeKvl(options);
}

Bytes text(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::vector<std::string> namesOf(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (const fs::path& path : paths) {
        EXPECT_EQ(path.parent_path(), getRecoveredCapturesDirectory());
        names.push_back(path.filename().string());
    }
    return names;
}

// The regular files under the folder, hidden ones too.
std::vector<fs::path> filesUnder(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    return files;
}

TEST(RecoveredCaptures, TheSweepKeepsWhatNoLiveProcessClaimsAndTheUserIsToldOnce)
{
    takeUntoldRecoveredCaptures();  // what other tests of the process left
    const fs::path folder = getTempDataDirectory();
    write(folder / "Telemetry 20210101T000000.kvl", kvlOf(3));
    write(folder / "Telemetry 20210101T000001.rdp", text("killed"));
    const fs::path held = write(folder / "Telemetry 20210101T000002.kvl", kvlOf(1));
    const fs::path empty = write(folder / "Telemetry 20210101T000003.kvl", {});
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
    EXPECT_EQ(readFile(told[0]), kvlOf(3));
    EXPECT_THAT(takeUntoldRecoveredCaptures(), IsEmpty()) << "told once";

    // The capturing process crashes; its capture has the name of one recovered before.
    capturing.kill();
    write(folder / "Telemetry 20210101T000000.kvl", kvlOf(2));
    recoverStaleCaptureFiles();
    EXPECT_FALSE(fs::exists(held));
    EXPECT_THAT(namesOf(takeUntoldRecoveredCaptures()),
                ElementsAre("Telemetry 20210101T000000 (2).kvl", "Telemetry 20210101T000002.kvl"));
    EXPECT_EQ(readFile(told[0]), kvlOf(3)) << "the earlier one is kept as it was";
    EXPECT_THAT(takeCapturesNotKept(), IsEmpty());
}

// Left by a crash in the live-capture folder, or kept at an end without asking among those not told yet.
TEST(RecoveredCaptures, OnlyCapturesWithAFrameAreOfferedEachByANameItOpensBy)
{
    struct Leftover {
        std::string name;
        Bytes bytes;
        bool keptAtTheEnd;
        const char* offeredAs;  // none: removed
    };
    NoltStreamEncoder connected;
    connected.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
    connected.object(".value", {"name", "value"}).string(".qvx.name").string("Idle");
    const Bytes twoFrames = kvlOf(2);
    const std::vector<Leftover> leftovers = {
        {"Telemetry 20210102T000000.kvl", versionObject(), false, nullptr},
        {"Telemetry 20210102T000001.kvl", connected.take(), true, nullptr},
        {"Telemetry 20210102T000002.kvl", kvlOf(1), false, "Telemetry 20210102T000002.kvl"},
        {"Telemetry 20210102T000003.kvl", Bytes(twoFrames.begin(), twoFrames.end() - 30), false,
         "Telemetry 20210102T000003.kvl"},
        {"Telemetry \xFF\xFE.kvl", kvlOf(1), true, "Telemetry \xEF\xBF\xBD\xEF\xBF\xBD.kvl"},
    };
    takeUntoldRecoveredCaptures();
    const fs::path live = getTempDataDirectory();
    for (const Leftover& leftover : leftovers) {
        const fs::path file = write(live / leftover.name, leftover.bytes);
        if (leftover.keptAtTheEnd)
            recoverCapture(file);
    }

    recoverStaleCaptureFiles();
    const std::vector<fs::path> told = takeUntoldRecoveredCaptures();
    std::vector<std::string> expected;
    for (const Leftover& leftover : leftovers) {
        EXPECT_FALSE(fs::exists(live / leftover.name)) << leftover.name;
        if (!leftover.offeredAs)
            continue;
        expected.push_back(leftover.offeredAs);
        const fs::path offered = getRecoveredCapturesDirectory() / leftover.offeredAs;
        EXPECT_EQ(readFile(offered), leftover.bytes) << leftover.offeredAs;
    }
    EXPECT_EQ(namesOf(told), expected);
    for (const fs::path& path : told)  // as File > Open turns the text it is given into a path
        EXPECT_TRUE(fs::exists(toPathString(platform::utf8ToUtf16(path.string())))) << path;
    EXPECT_THAT(filesUnder(getRecoveredCapturesDirectory() / ".untold"), IsEmpty());
}

// A kill leaves a live capture with the room its run took for the record of a cut beside it, the record written there
// when the capture was cut: the sweep moves a record with its capture and removes a room that holds none, and a record
// whose capture is gone.
TEST(RecoveredCaptures, ACaptureLeftByAKillGoesWithTheRecordOfItsCut)
{
    takeUntoldRecoveredCaptures();
    const fs::path live = getTempDataDirectory();
    const fs::path cut = write(live / "Telemetry 20210104T000000.kvl", kvlOf(3));
    const fs::path whole = write(live / "Telemetry 20210104T000001.kvl", kvlOf(2));
    CaptureLoss loss;
    loss.fileBytes = loss.bytesKept = fs::file_size(cut);
    loss.bytesReceived = loss.fileBytes + 5000;
    loss.framesKept = 3;
    loss.framesReceived = 40;
    std::error_code error;
    platform::ReservedFile room = reserveCaptureLossRecord(cut, error);
    ASSERT_TRUE(room.held()) << error.message();
    ASSERT_FALSE(rewriteCaptureLossRecord(room, loss));
    room.release();
    ASSERT_TRUE(reserveCaptureLossRecord(whole, error).held()) << error.message();
    const fs::path orphan = captureLossRecordPath(live / "Telemetry 20210104T000002.kvl");
    fs::copy_file(captureLossRecordPath(cut), orphan);

    recoverStaleCaptureFiles();
    const std::vector<fs::path> told = takeUntoldRecoveredCaptures();
    ASSERT_THAT(namesOf(told), ElementsAre(cut.filename(), whole.filename()));
    const std::optional<CaptureLoss> record = readCaptureLossRecord(told[0]);
    ASSERT_TRUE(record) << "the record went with its capture";
    EXPECT_EQ(record->bytesReceived, loss.bytesReceived);
    EXPECT_EQ(record->framesKept, 3);
    EXPECT_EQ(record->framesReceived, 40);
    EXPECT_FALSE(fs::exists(captureLossRecordPath(told[1]))) << "a room that holds no record does not go with it";
    for (const fs::path& capture : {cut, whole})
        EXPECT_FALSE(fs::exists(captureLossRecordPath(capture))) << capture;
    EXPECT_FALSE(fs::exists(orphan));
}

// The data folder on another file system, which a file size limit keeps the capture from: it stays whole in the
// live-capture folder, set aside, told once with the reason; no later sweep copies it again, and nothing in part is
// left anywhere.
TEST(RecoveredCaptures, ACaptureThatCannotBeKeptIsToldOnceAndLeftWhole)
{
    const platform::testing::OtherFileSystem data(getTempDataDirectory());
    if (data.path().empty())
        GTEST_SKIP() << "no other file system at hand";
    const std::string dataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    const Bytes capture = kvlOf(4000);
    const rlim_t limit = 64 * 1024;
    ASSERT_GT(capture.size(), limit);
    const fs::path left = write(getTempDataDirectory() / "Telemetry 20210103T000000.kvl", capture);

    for (int start = 1; start <= 2; ++start) {
        {
            const platform::testing::FileSizeLimit small(limit);
            recoverStaleCaptureFiles();
        }
        const std::vector<CaptureNotKept> notKept = takeCapturesNotKept();
        if (start == 1) {
            ASSERT_EQ(notKept.size(), 1u);
            EXPECT_EQ(notKept[0].path, getTempDataDirectory() / "Not Kept" / left.filename());
            EXPECT_EQ(notKept[0].reason, std::make_error_code(std::errc::file_too_large).message());
        } else {
            EXPECT_THAT(notKept, IsEmpty()) << "told again at start " << start;
        }
        EXPECT_EQ(readFile(getTempDataDirectory() / "Not Kept" / left.filename()), capture);
        EXPECT_THAT(filesUnder(data.path()), IsEmpty()) << "at start " << start;
        EXPECT_THAT(takeUntoldRecoveredCaptures(), IsEmpty());
    }
    if (dataHome.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
}

}
}
