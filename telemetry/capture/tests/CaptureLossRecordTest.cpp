// The record of a cut capture: written as a save writes, read back, refused when it no longer describes its capture or
// holds anything out of order, and moved with its capture.
#include "telemetry/capture/CaptureLossRecord.h"

#include "telemetry/capture/tests/support/LossRecordOccupants.h"

#include "platform/fileops/tests/support/FakeFileOperations.h"
#include "platform/fileops/tests/support/TextFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <random>
#include <string>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::readText;
using platform::testing::writeText;

class CaptureLossRecordTest : public ::testing::Test {
protected:
    CaptureLossRecordTest()
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeText(capture, std::string(100, 'c'));
    }

    static CaptureLoss aLoss()
    {
        CaptureLoss loss;
        loss.bytesKept = 90;
        loss.bytesReceived = 500;
        loss.framesKept = 3;
        loss.framesReceived = 40;
        return loss;
    }

    const fs::path folder = fs::path(std::getenv("TMPDIR")) / "cut records";
    const fs::path capture = folder / "Telemetry 20210101T000000.kvl";
};

TEST_F(CaptureLossRecordTest, IsWrittenAsASaveIsAndReadBackWhileItDescribesItsCapture)
{
    platform::testing::FakeFileOperations files;
    ASSERT_FALSE(writeCaptureLossRecord(capture, aLoss(), files));
    const auto renamed = std::find(files.log.begin(), files.log.end(), "rename");
    EXPECT_NE(std::find(files.log.begin(), renamed, "syncWritten"), renamed) << "synced before it takes its name";
    EXPECT_NE(renamed, files.log.end());
    EXPECT_NE(std::find(renamed, files.log.end(), "sync"), files.log.end()) << "its folder synced after";
    EXPECT_EQ(captureLossRecordPath(capture), folder / ".Telemetry 20210101T000000.kvl.cut");

    const std::optional<CaptureLoss> read = readCaptureLossRecord(capture);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fileBytes, 100u) << "the capture's length as it is";
    EXPECT_EQ(read->bytesKept, 90u);
    EXPECT_EQ(read->bytesReceived, 500u);
    EXPECT_EQ(read->framesKept, 3);
    EXPECT_EQ(read->framesReceived, 40);

    const fs::path moved = folder / "Telemetry 20210101T000000 (2).kvl";
    fs::rename(capture, moved);
    moveCaptureLossRecord(capture, moved, read);
    EXPECT_TRUE(readCaptureLossRecord(moved)) << "the record went with its capture";
    writeText(moved, std::string(101, 'c'));
    EXPECT_FALSE(readCaptureLossRecord(moved)) << "a capture of another length is not the one it describes";
    removeCaptureLossRecord(moved);
    EXPECT_FALSE(fs::exists(captureLossRecordPath(moved)));
}

TEST_F(CaptureLossRecordTest, ARecordOutOfOrderIsNone)
{
    const std::string head = "Pelisca capture cut\n";
    const std::string whole = head + "fileBytes 100\nbytesKept 90\nbytesReceived 500\nframesKept 3\nframesReceived 40\n";
    const struct {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"whole", whole, true},
        {"without frames", head + "fileBytes 100\nbytesKept 100\nbytesReceived 100\n", true},
        {"another first line", "Pelisca capture\nfileBytes 100\nbytesKept 90\nbytesReceived 500\n", false},
        {"empty", "", false},
        {"a count missing", head + "fileBytes 100\nbytesKept 90\n", false},
        {"kept beyond the file", head + "fileBytes 100\nbytesKept 101\nbytesReceived 500\n", false},
        {"the file beyond what was received", head + "fileBytes 100\nbytesKept 90\nbytesReceived 99\n", false},
        {"more frames kept than received", head + "fileBytes 100\nbytesKept 90\nbytesReceived 500\nframesKept 41\n"
                                                  "framesReceived 40\n", false},
        {"one frame count alone", head + "fileBytes 100\nbytesKept 90\nbytesReceived 500\nframesKept 3\n", false},
        {"frames beyond 31 bits", head + "fileBytes 100\nbytesKept 90\nbytesReceived 500\nframesKept 3\n"
                                         "framesReceived 2147483648\n", false},
        {"bytes beyond 64 bits", head + "fileBytes 100\nbytesKept 90\nbytesReceived 18446744073709551616\n", false},
        {"a count twice", whole + "fileBytes 100\n", false},
        {"a negative count", head + "fileBytes 100\nbytesKept -1\nbytesReceived 500\n", false},
        {"a count with more after it", head + "fileBytes 100\nbytesKept 90 \nbytesReceived 500\n", false},
        {"a name without a count", head + "fileBytes 100\nbytesKept\nbytesReceived 500\n", false},
        {"far longer than a record", whole + std::string(2000, 'x'), false},
    };
    for (const auto& c : cases) {
        writeText(captureLossRecordPath(capture), c.text);
        EXPECT_EQ(readCaptureLossRecord(capture).has_value(), c.read) << c.what;
    }
}

// The room taken for a record as its capture starts holds none until the record is written over it: in place, in the
// room's own bytes, with the frame counts or without them, and after the room moved with its capture too.
TEST_F(CaptureLossRecordTest, ARoomTakenForARecordIsWrittenInPlace)
{
    std::error_code error;
    platform::ReservedFile room = reserveCaptureLossRecord(capture, error);
    ASSERT_TRUE(room.held()) << error.message();
    EXPECT_FALSE(readCaptureLossRecord(capture)) << "no record before one is written";
    const fs::path record = captureLossRecordPath(capture);
    const std::uintmax_t length = fs::file_size(record);
    // A second name of the room's file, which shows the record only while it is written in place.
    const fs::path roomFile = folder / "room";
    fs::create_hard_link(record, roomFile);

    CaptureLoss withFrames = aLoss();
    withFrames.fileBytes = fs::file_size(capture);
    ASSERT_FALSE(rewriteCaptureLossRecord(room, withFrames));
    const std::optional<CaptureLoss> read = readCaptureLossRecord(capture);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytesReceived, 500u);
    EXPECT_EQ(read->framesReceived, 40);
    EXPECT_EQ(readText(roomFile), readText(record));
    EXPECT_EQ(fs::file_size(record), length);

    const fs::path moved = folder / "Telemetry 20210101T000000 (2).kvl";
    fs::rename(capture, moved);
    fs::rename(record, captureLossRecordPath(moved));
    CaptureLoss bytesOnly = withFrames;
    bytesOnly.framesKept = bytesOnly.framesReceived = CaptureLoss::unknown;
    bytesOnly.bytesReceived = 700;
    ASSERT_FALSE(rewriteCaptureLossRecord(room, bytesOnly));
    const std::optional<CaptureLoss> readMoved = readCaptureLossRecord(moved);
    ASSERT_TRUE(readMoved) << "the room moved with its capture is the one written";
    EXPECT_EQ(readMoved->bytesReceived, 700u);
    EXPECT_EQ(readMoved->framesKept, CaptureLoss::unknown);
    EXPECT_EQ(readText(roomFile), readText(captureLossRecordPath(moved)));
    EXPECT_EQ(fs::file_size(roomFile), length);
}

// The record is written as it is read, a file of its own under its name: a link there is replaced, not written
// through, and a pipe is replaced without being waited on.
TEST_F(CaptureLossRecordTest, IsWrittenInPlaceOfWhatStandsUnderItsName)
{
    const fs::path elsewhere = folder / "elsewhere";
    const struct {
        const char* what;
        std::function<void(const fs::path& record)> make;
    } cases[] = {
        {"a link to a file", [&](const fs::path& record) { fs::create_symlink(elsewhere, record); }},
        {"a named pipe", [](const fs::path& record) { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearLossRecordName(capture);
        writeText(elsewhere, "kept");
        c.make(captureLossRecordPath(capture));
        EXPECT_FALSE(writeCaptureLossRecord(capture, aLoss()));
        EXPECT_EQ(platform::testing::readText(elsewhere), "kept");
        const bool ownFile = fs::symlink_status(captureLossRecordPath(capture)).type() == fs::file_type::regular;
        EXPECT_TRUE(ownFile) << "the record stands under its name";
        if (ownFile) {
            EXPECT_TRUE(readCaptureLossRecord(capture));
        }
    }
}

// Only a small regular file of its own under the record's name is read, at once: a pipe nobody writes to, a folder, a
// link (even to a true record), a file of any length or anything else there is no record of this capture.
TEST_F(CaptureLossRecordTest, WhateverElseStandsUnderItsNameIsNoRecordAndIsNotWaitedOn)
{
    const std::uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const LossRecordOccupant& occupant : lossRecordOccupants(seed)) {
        SCOPED_TRACE(occupant.what);
        clearLossRecordName(capture);
        occupant.make(capture);
        auto read = std::async(std::launch::async, [this] { return readCaptureLossRecord(capture); });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the read still waits on it after 10 s";
            releaseWaitOnLossRecord(capture);
        }
        EXPECT_FALSE(read.get());
    }
    clearLossRecordName(capture);
    writeTrueLossRecord(capture);
    EXPECT_TRUE(readCaptureLossRecord(capture)) << "the record the occupants stood in for";
}

}
}
