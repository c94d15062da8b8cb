// Run and its capture file on the real file system: writing, cutting, saving, removal and failures.
#include "telemetry/database/Run.h"
#include "telemetry/database/tests/support/FakeTelemetryInputStream.h"

#include "telemetry/capture/Folders.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/debugoutput/DebugOutput.h"
#include "platform/environment/Environment.h"
#include "platform/executor/ManualExecutor.h"
#include "platform/fileops/FileErrors.h"
#include "platform/fileops/tests/support/FakeFileOperations.h"
#include "platform/fileops/tests/support/TextFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

using platform::testing::FakeFileOperations;
using platform::testing::readText;
using platform::testing::writeText;
using telemetry::testing::FakeTelemetryInputStream;
using telemetry::testing::RecordingPumpHandlers;
using testing::ElementsAre;

// Each test works in a folder of its own, its temporary folder in it, removed at its end, and counts only the messages
// it posted itself: nothing an earlier test left (a saved file, a capture, a log line, a message) is met by a later one.
class RunFile : public testing::Test {
protected:
    // The member initialisers have run by now, so temporaryFolder already holds the TMPDIR of the
    // process before the body replaces it. The folder is emptied first because a run that was
    // broken off may have left files in it.
    RunFile()
    {
        fs::remove_all(home);
        fs::create_directories(home / "tmp");
        platform::setEnvironmentVariable("TMPDIR", (home / "tmp").string());
        // The recording handlers and the executor go in before the pending work is run, so that
        // whatever is still queued ends in this list and is cleared with it. In the other order
        // the first count of pumpedCalls() could include it.
        telemetry::installMainThreadPumpHandlers(handlers);
        telemetry::installMainThreadExecutor(executor);
        executor->runPending();
        handlers->calls.clear();  // what earlier tests posted is not this test's
        platform::setConsoleLogFile(consoleLog);
    }
    // The body runs while the members still exist, so run and files are destroyed only after the
    // folder is gone. TMPDIR is handed back as the optional read at construction, which is empty
    // if it was not set then.
    ~RunFile() override
    {
        platform::setConsoleLogFile({});
        platform::setEnvironmentVariable("TMPDIR", temporaryFolder);
        // The overload with an error code does not throw for a file system error; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    // Static because it initialises the member home. It needs a running test, since
    // current_test_info() is null outside one, and a set HOME, since value() throws on an empty
    // optional. A test of the derived fixture gets its own suite name, as in
    // "SharingRetry.OtherErrorsAreNotRetried".
    static fs::path ownFolder()
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        return fs::path(platform::environmentVariable("HOME").value())
            / (std::string(test->test_suite_name()) + "." + test->name());
    }

    // A failed ASSERT returns from this helper only: the write is skipped, but the calling test
    // goes on and reports its own failures after this one.
    void startCapture(const std::string& bytes)
    {
        run.openCaptureFile(source, ".kvl");
        ASSERT_TRUE(run.hasCaptureStream());
        run.write(bytes.data(), bytes.size());
    }

    // The list grows over the whole test. A test that counts messages per case has to clear
    // handlers->calls between the cases.
    std::vector<std::string> pumpedCalls()
    {
        executor->runPending();
        return handlers->calls;
    }

    // The order of these members matters: the old TMPDIR is read before the constructor body sets
    // a new one, and consoleLog is built from home.
    const std::optional<std::string> temporaryFolder = platform::environmentVariable("TMPDIR");
    const fs::path home = ownFolder();  // the test's own folder, in the process's HOME
    const fs::path consoleLog = home / "console.log";
    std::shared_ptr<RecordingPumpHandlers> handlers = std::make_shared<RecordingPumpHandlers>();
    std::shared_ptr<platform::ManualExecutor> executor = std::make_shared<platform::ManualExecutor>();
    std::shared_ptr<FakeTelemetryInputStream> source = std::make_shared<FakeTelemetryInputStream>();
    // Works on real files and counts each operation in attempts under its name. An entry in
    // failures makes that operation fail the given number of times with the given error, if wanted
    // after letting some calls through; leaves holds the bytes that a failing write still gets
    // into the file.
    FakeFileOperations files;
    // Declared after files, so it is destroyed before them. Failures set in files after this point
    // still reach the run, which is what the tests build on.
    telemetry::Run run{7, files};
};

TEST_F(RunFile, CaptureIsWrittenIntoTheUsersCaptureFolderAndReadableWhileWritten)
{
    startCapture("abc");
    run.write("defgh", 5);

    EXPECT_EQ(run.fileState(), telemetry::Run::temporaryFile);
    EXPECT_EQ(run.path().parent_path(), telemetry::getTempDataDirectory());
    // The fraction of a second is optional in the pattern. A number in brackets is not allowed
    // here, because the first name tried is free.
    EXPECT_TRUE(std::regex_match(run.path().filename().string(),
                                 std::regex(R"(Telemetry \d{8}T\d{6}(\.\d{6})?\.kvl)")))
        << run.path();
    EXPECT_EQ(run.bytesWritten(), 8u);
    // Read while the capture is still open: the 3 and 5 bytes must have reached the file by the
    // time write() returns, not wait in a buffer until the close.
    EXPECT_EQ(readText(run.path()), "abcdefgh");
    EXPECT_EQ(run.inputStream(), source);
    EXPECT_TRUE(run.isActive());
    EXPECT_TRUE(pumpedCalls().empty());
}

TEST_F(RunFile, ClosingTheCaptureCutsItAfterTheLastCompleteObjectButNeverExtendsIt)
{
    // Eight bytes are written in each case. A parsedLength of 5 cuts the file to "abcde"; 0 means
    // that nothing was parsed and leaves the file whole; 8 has nothing to cut; 20 lies beyond the
    // end, where a plain resize would pad the file with zeros.
    const struct {
        uint64_t parsedLength;
        const char* kept;
    } cases[] = {{5, "abcde"}, {0, "abcdefgh"}, {8, "abcdefgh"}, {20, "abcdefgh"}};
    for (const auto& c : cases) {
        // A run of its own for each case, since closing ends the capture and parsedLength belongs
        // to the run.
        telemetry::Run capture(1, files);
        capture.openCaptureFile(source, ".kvl");
        capture.write("abcdefgh", 8);
        capture.parsedLength = c.parsedLength;
        capture.closeCaptureFile();
        EXPECT_EQ(readText(capture.path()), c.kept) << c.parsedLength;
        EXPECT_EQ(capture.inputStream(), nullptr);
        EXPECT_FALSE(capture.isActive());
        // The run is only finished here, not closed, so the case removes the temporary file
        // itself.
        fs::remove(capture.path());
    }
}

TEST_F(RunFile, FinishedCaptureIsSavedByRenamingAndKeptWhenClosed)
{
    startCapture("stream");
    run.closeCaptureFile();
    // The path is kept before the save, because save() moves the run on to the target.
    const fs::path temporary = run.path();
    const fs::path target = home / "saved.kvl";
    // An existing target shows that the save replaces it instead of refusing or appending.
    writeText(target, "older file");

    EXPECT_TRUE(run.save(target));
    EXPECT_EQ(run.fileState(), telemetry::Run::userFile);
    EXPECT_EQ(run.path(), target);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(readText(target), "stream");

    // By now the file is a userFile, so close() drops the database but leaves the file, unlike the
    // temporary file of an unsaved capture.
    run.close();
    EXPECT_EQ(run.database, nullptr);
    EXPECT_EQ(readText(target), "stream");
}

TEST_F(RunFile, LiveCaptureIsSavedByCopyingAndTheUnsavedTemporaryFileGoesOnClose)
{
    // The file is still being written, so it cannot be moved away. Each save copies what has
    // arrived so far, 6 bytes into the first target and 12 into the second, and the run stays on
    // its temporary file.
    startCapture("first ");
    EXPECT_TRUE(run.save(home / "one.kvl"));
    run.write("second", 6);
    EXPECT_TRUE(run.save(home / "two.kvl"));
    const fs::path temporary = run.path();

    EXPECT_EQ(run.fileState(), telemetry::Run::temporaryFile);
    EXPECT_EQ(temporary.parent_path(), telemetry::getTempDataDirectory());
    EXPECT_EQ(readText(home / "one.kvl"), "first ");
    EXPECT_EQ(readText(home / "two.kvl"), "first second");

    // Closing a live run also stops its source, once and with the run itself as argument, so the
    // source can tell which run let go.
    run.close();
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(source->stopCount, 1);
    EXPECT_EQ(source->stoppedFor, &run);
    EXPECT_EQ(readText(home / "two.kvl"), "first second");
}

TEST_F(RunFile, SourceOutlivesTheConnectionUntilTheRunLetsItGo)
{
    auto connection = std::make_shared<FakeTelemetryInputStream>();
    // A weak pointer watches the source without keeping it alive; a shared one here would hide
    // whether the run holds its own reference.
    const std::weak_ptr<FakeTelemetryInputStream> watch = connection;
    run.openCaptureFile(connection, ".kvl");
    // From here on the run has the only owning reference, so the source lives exactly until
    // close() gives it up.
    connection.reset();  // the connection's thread has ended

    ASSERT_FALSE(watch.expired());
    run.close();
    EXPECT_TRUE(watch.expired());
}

TEST_F(RunFile, UserFileSavedToItselfIsLeftAloneHoweverItIsSpelled)
{
    const fs::path file = home / "Opened.kvl";
    writeText(file, "user data");
    run.setOpenedFilePath(file);

    // The same file written plainly, with a backslash as separator and with a "." in the path. A
    // comparison of raw strings would take the last two for other files and copy the file over
    // itself.
    for (const fs::path& same : {file, fs::path(home.string() + "\\Opened.kvl"), home / "." / "Opened.kvl"}) {
        EXPECT_TRUE(run.save(same)) << same;
        EXPECT_EQ(run.path(), file);
        EXPECT_EQ(readText(file), "user data") << same;
    }
    // Counted over the three saves: not even a new file beside the target was begun.
    EXPECT_EQ(files.attempts["createExclusive"], 0);

    // A name that differs only in case counts as another file, so this save does copy and the run
    // follows to the new name.
    const fs::path otherCase = home / "opened.kvl";
    EXPECT_TRUE(run.save(otherCase));
    EXPECT_EQ(run.path(), otherCase);
    EXPECT_EQ(run.fileState(), telemetry::Run::userFile);
    EXPECT_EQ(readText(otherCase), "user data");

    run.close();
    EXPECT_TRUE(fs::exists(file) && fs::exists(otherCase)) << "a user file is never removed";
}

// Having no file is an answer, not an error: save() returns false and makes no target, and both
// ways of closing have to pass without throwing.
TEST_F(RunFile, RunWithoutAFileHasNothingToSave)
{
    EXPECT_FALSE(run.save(home / "nothing.kvl"));
    EXPECT_FALSE(fs::exists(home / "nothing.kvl"));
    run.closeCaptureFile();
    run.close();
}

TEST_F(RunFile, FailingSaveThrowsAndLeavesTheRunAsItWas)
{
    startCapture("stream");
    run.closeCaptureFile();
    const fs::path temporary = run.path();
    // The target does not exist here, so a refused rename ends in an exception. With an existing
    // target the same refusal leads to a rewrite in place, as the test of links and modes shows.
    files.failures["rename"] = {1, std::make_error_code(std::errc::permission_denied)};

    EXPECT_THROW(run.save(home / "saved.kvl"), fs::filesystem_error);
    EXPECT_EQ(run.fileState(), telemetry::Run::temporaryFile);
    EXPECT_EQ(run.path(), temporary);
    EXPECT_EQ(readText(temporary), "stream");
}

// A save that fails part way (a full disk) keeps the old target's bytes and leaves no piece of the new file; the same
// save done again replaces the target.
TEST_F(RunFile, SaveThatFailsPartWayKeepsTheOldTargetAndLeavesNoPieceBehind)
{
    // The operation that fails is the one that brings the bytes to the target: a live capture and
    // an opened file are copied, so their write fails, while a finished capture is moved, so its
    // rename fails.
    const struct {
        const char* what;
        const char* operation;
        std::function<void(telemetry::Run&)> prepare;
        const char* saved;
    } cases[] = {
        {"live capture copied", "write",
         [this](telemetry::Run& r) {
             r.openCaptureFile(source, ".kvl");
             r.write("live", 4);
         },
         "live"},
        {"finished capture moved", "rename",
         [this](telemetry::Run& r) {
             r.openCaptureFile(source, ".kvl");
             r.write("done", 4);
             r.closeCaptureFile();
         },
         "done"},
        {"opened file copied", "write",
         [this](telemetry::Run& r) {
             writeText(home / "opened" / "user.kvl", "user");
             r.setOpenedFilePath(home / "opened" / "user.kvl");
         },
         "user"},
    };
    for (const auto& c : cases) {
        // The target has a folder to itself, so counting its entries reveals any partly written
        // file left beside it.
        const fs::path folder = home / "full";
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_directories(home / "opened");
        const fs::path target = folder / "kept.kvl";
        writeText(target, "older file");
        telemetry::Run saving(9, files);
        // The run is prepared before the failure is set. Otherwise the capture's own write would
        // use up the single failure and the save would succeed.
        c.prepare(saving);
        const fs::path before = saving.path();
        const telemetry::Run::FileState state = saving.fileState();
        // One failure only, so the second save below meets a working file system without any
        // reset.
        files.failures[c.operation] = {1, std::make_error_code(std::errc::no_space_on_device)};
        files.leaves[c.operation] = "fragm";

        EXPECT_THROW(saving.save(target), fs::filesystem_error) << c.what;
        EXPECT_EQ(readText(target), "older file") << c.what;
        // One entry is the target itself; a second would be a piece of the new file.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.what;
        EXPECT_EQ(saving.path(), before) << c.what;
        EXPECT_EQ(saving.fileState(), state) << c.what;
        EXPECT_EQ(readText(before), c.saved) << c.what;

        // The failed save must leave the run fit to be saved again, with its bytes, its path and
        // its state as before.
        EXPECT_TRUE(saving.save(target)) << c.what;
        EXPECT_EQ(readText(target), c.saved) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.what;
        saving.close();
    }
}

// A save keeps what the target is: through a link the file it names gets the bytes and the link stays; that file
// keeps its mode, a private or a write-protected one too; where its folder takes no new file (the file beside it
// refused) it is rewritten in place. A finished capture's temporary file goes either way.
TEST_F(RunFile, SaveKeepsTheLinkAndTheModeOfTheTargetAndRewritesItWhereNoFileCanBeMadeBeside)
{
    using fs::perms;
    // In octal the two modes are 0644 and 0444. Group and others may read, which a newly made file
    // with private rights would lose if the save did not carry the mode over.
    const perms shared = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
    const perms readOnly = perms::owner_read | perms::group_read | perms::others_read;
    const struct {
        const char* what;
        bool throughLink;
        perms mode;
        bool noFileBeside;
    } cases[] = {
        {"link", true, shared, false},
        {"private file", false, perms::owner_read | perms::owner_write, false},
        {"write-protected file", false, readOnly, false},
        {"read-only folder", false, shared, true},
        {"link into a read-only folder", true, perms::owner_read | perms::owner_write, true},
    };
    for (const auto& c : cases) {
        // Each of the five targets is met by both ways of saving, the move of a finished capture
        // and the copy of an opened file, which makes ten cases.
        for (const bool finishedCapture : {false, true}) {
            const std::string what = std::string(c.what) + (finishedCapture ? ", finished capture" : ", opened file");
            const fs::path folder = home / "targets";
            fs::remove_all(folder);
            fs::create_directories(folder);
            const fs::path file = folder / "kept.kvl";
            writeText(file, "older file");
            // Set after the writing, because a file without write permission could not be filled
            // by an ordinary user.
            fs::permissions(file, c.mode);
            const fs::path target = c.throughLink ? folder / "link.kvl" : file;
            // The link holds a relative name, which is resolved from the folder the link is in, so
            // it leads to the file beside it.
            if (c.throughLink)
                fs::create_symlink("kept.kvl", target);
            telemetry::Run saving(9, files);
            if (finishedCapture) {
                saving.openCaptureFile(source, ".kvl");
                saving.write("new bytes", 9);
                saving.closeCaptureFile();
            } else {
                fs::create_directories(home / "opened");
                writeText(home / "opened" / "user.kvl", "new bytes");
                saving.setOpenedFilePath(home / "opened" / "user.kvl");
            }
            const fs::path before = saving.path();
            // A finished capture reaches the target by a rename, an opened file by a new file made
            // beside the target. The refusal is put on the step that the case really takes.
            if (c.noFileBeside)
                files.failures[finishedCapture ? "rename" : "createExclusive"]
                    = {1, std::make_error_code(std::errc::permission_denied)};

            EXPECT_TRUE(saving.save(target)) << what;
            // Read through the real file, not the link: replacing the link by a file would leave
            // the old bytes here.
            EXPECT_EQ(readText(file), "new bytes") << what;
            EXPECT_EQ(fs::status(file).permissions() & perms::all, c.mode) << what;
            EXPECT_EQ(fs::is_symlink(target), c.throughLink) << what;
            // The link and its file make two entries, a plain file one.
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), c.throughLink ? 2 : 1)
                << what << ": nothing left beside the file";
            // The run keeps the name the user gave, so for a link it is the link's path and not
            // that of the file behind it.
            EXPECT_EQ(saving.path(), target) << what;
            // The temporary file of a finished capture is gone even where the bytes were copied in
            // place; the opened file belongs to the user and stays.
            EXPECT_EQ(fs::exists(before), !finishedCapture) << what;
            saving.close();
        }
    }
}

TEST_F(RunFile, CaptureFileThatCannotBeCreatedIsReportedNotCountedAsWritten)
{
    // The first case lets the real creation fail in a folder that does not exist, the second has
    // the file operations refuse it. Both have to end in the same state.
    const struct {
        const char* what;
        std::function<void()> breakCreation;
    } cases[] = {
        {"missing temporary folder",
         [] { platform::setEnvironmentVariable("TMPDIR", platform::environmentVariable("HOME").value() + "/gone"); }},
        {"creation refused",
         [this] { files.failures["createExclusive"] = {1, std::make_error_code(std::errc::permission_denied)}; }},
    };
    // Read after the fixture's constructor, so this is the test's own temporary folder and not
    // that of the process.
    const auto tmpdir = platform::environmentVariable("TMPDIR");
    for (const auto& c : cases) {
        handlers->calls.clear();
        c.breakCreation();
        telemetry::Run capture(3, files);
        capture.openCaptureFile(source, ".kvl");
        // Put back at once, so that the next case fails for its own reason and not because the
        // folder is still missing.
        platform::setEnvironmentVariable("TMPDIR", tmpdir);

        EXPECT_FALSE(capture.hasCaptureStream()) << c.what;
        EXPECT_EQ(capture.fileState(), telemetry::Run::noFile);
        // Without a stream the bytes are dropped and not counted. The parsedLength set next would
        // ask for a cut if there were a file.
        capture.write("lost", 4);
        EXPECT_EQ(capture.bytesWritten(), 0u);
        capture.parsedLength = 2;
        capture.closeCaptureFile();
        EXPECT_FALSE(capture.save(home / "never.kvl"));
        capture.close();
        // The attempts add up over both cases, so zero also holds for the earlier one.
        EXPECT_EQ(files.attempts["resize"] + files.attempts["remove"], 0) << "no file to cut or remove";
        // A single matcher also demands a single message: neither the dropped write nor the close
        // may report the failure again.
        EXPECT_THAT(pumpedCalls(), ElementsAre(testing::StartsWith("error $$$/tavrel/app/Telemetry/CaptureFileFailed=")))
            << c.what;
    }
    const std::string log = readText(consoleLog);
    EXPECT_NE(log.find("Run 3: cannot create the capture file"), std::string::npos) << log;
}

// Connections that start together stamp the same name: a name that exists is tried again with a number.
TEST_F(RunFile, ANameThatExistsIsTriedAgainWithANumber)
{
    // The first two names are refused as taken, so the third attempt succeeds and its name ends in
    // "(3)".
    files.failures["createExclusive"] = {2, std::make_error_code(std::errc::file_exists)};
    startCapture("abc");
    EXPECT_TRUE(std::regex_match(run.path().filename().string(),
                                 std::regex(R"(Telemetry \d{8}T\d{6}(\.\d{6})? \(3\)\.kvl)")))
        << run.path();
    EXPECT_EQ(readText(run.path()), "abc");
    // A taken name is a normal event and not reported to the user.
    EXPECT_TRUE(pumpedCalls().empty());
}

TEST_F(RunFile, RunsThatOpenTheirCapturesTogetherEachGetAFileOfTheirOwn)
{
    // These runs are made without the fake, so the real exclusive creation has to keep the names
    // apart.
    constexpr uint32_t count = 16;
    std::vector<std::unique_ptr<telemetry::Run>> runs;
    for (uint32_t id = 0; id < count; ++id)
        runs.push_back(std::make_unique<telemetry::Run>(id));
    // The threads wait for this flag and so open their files as close together as possible, which
    // makes equal time stamps likely. Started one by one, they might not meet at all.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // Each thread holds a reference to an element of runs, which is sound because the vector no
    // longer grows.
    for (auto& capture : runs)
        threads.emplace_back([&go, &capture, this] {
            while (!go.load())
                std::this_thread::yield();
            capture->openCaptureFile(source, ".kvl");
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    std::set<fs::path> paths;
    for (auto& capture : runs) {
        EXPECT_TRUE(capture->hasCaptureStream());
        // The path is taken before close(), which removes the temporary file. Equal paths would
        // fall together in the set and make it smaller than 16.
        paths.insert(capture->path());
        capture->close();
    }
    EXPECT_EQ(paths.size(), count);
}

TEST_F(RunFile, FailedWriteIsReportedOnceAndEndsTheCaptureWithWhatWasWritten)
{
    startCapture("kept");
    // Only one failure is set, so "after" would succeed if it were tried. The run must not try:
    // the file would then hold "keptafter", with a gap that nothing shows.
    files.failures["write"] = {1, std::make_error_code(std::errc::no_space_on_device)};
    run.write("lost", 4);
    run.write("after", 5);

    EXPECT_FALSE(run.hasCaptureStream());
    EXPECT_EQ(run.bytesWritten(), 4u);
    EXPECT_EQ(readText(run.path()), "kept");
    // Two writes found no place in the file, but the user is told once.
    EXPECT_EQ(pumpedCalls().size(), 1u);
    EXPECT_NE(readText(consoleLog).find("cannot write the capture file"), std::string::npos);

    // The file lacks what came after: it is never saved as if it were the whole run, during the capture or after.
    EXPECT_TRUE(run.captureCut());
    EXPECT_FALSE(run.save(home / "partial.kvl"));
    run.closeCaptureFile();
    EXPECT_FALSE(run.save(home / "partial.kvl"));
    EXPECT_FALSE(fs::exists(home / "partial.kvl"));
    EXPECT_EQ(run.fileState(), telemetry::Run::temporaryFile);
}

// A write that fails part way keeps its first bytes: the run tells the feeding code how many, and knows what the file
// holds of all it received, also of what arrives after the cut.
TEST_F(RunFile, ACutCaptureKnowsWhatItsFileHoldsOfWhatTheRunReceived)
{
    startCapture("kept");
    EXPECT_FALSE(run.captureLoss()) << "a whole capture lacks nothing";
    files.failures["write"] = {1, std::make_error_code(std::errc::file_too_large)};
    files.leaves["write"] = "lo";
    // The returned 2 is the part of this write that reached the file. The later write gets no
    // count at all, since the capture has already ended.
    EXPECT_EQ(run.write("lost", 4), std::optional<std::size_t>(2));
    run.parsedLength = 5;  // the decoder's whole values in "keptlo"
    run.noteCaptureKept();
    EXPECT_EQ(run.write("after", 5), std::nullopt);

    const std::optional<telemetry::CaptureLoss> loss = run.captureLoss();
    ASSERT_TRUE(loss);
    EXPECT_EQ(readText(run.path()), "keptlo");
    // The file holds 4 + 2 = 6 bytes, of which the 5 parsed ones count as kept. Received are 4 + 4
    // + 5 = 13, including what came after the cut.
    EXPECT_EQ(loss->fileBytes, 6u);
    EXPECT_EQ(loss->bytesKept, 5u);
    EXPECT_EQ(loss->bytesReceived, 13u);
    EXPECT_EQ(loss->framesKept, 0) << "no frame yet in the database";
    EXPECT_EQ(loss->framesReceived, 0);
}

// A save is done once the new file and the folder naming it are synced; when a sync fails the user is told. A finished
// capture that has already replaced the target is the run's file from then on.
TEST_F(RunFile, SaveIsDoneOnlyOnceSynced)
{
    // The field after is the number of calls let through before the failure. A finished capture
    // syncs itself first and the folder second, both under "sync", so 1 picks the folder; the copy
    // of a live capture has an operation of its own.
    const struct {
        const char* what;
        bool finished;
        const char* operation;
        int after;
        bool replaced;
    } cases[] = {
        {"live capture, its copy's sync", false, "syncWritten", 0, false},
        {"live capture, the folder's sync", false, "sync", 0, true},
        {"finished capture, its sync", true, "sync", 0, false},
        {"finished capture, the folder's sync", true, "sync", 1, true},
    };
    for (const auto& c : cases) {
        const fs::path target = home / "synced.kvl";
        writeText(target, "older file");
        telemetry::Run saving(9, files);
        saving.openCaptureFile(source, ".kvl");
        saving.write("new bytes", 9);
        if (c.finished)
            saving.closeCaptureFile();
        const fs::path temporary = saving.path();
        files.failures[c.operation] = {1, std::make_error_code(std::errc::io_error), c.after};

        EXPECT_THROW(saving.save(target), fs::filesystem_error) << c.what;
        EXPECT_EQ(readText(target), c.replaced ? "new bytes" : "older file") << c.what;
        // The run moves to the target only if its file was renamed there. A live capture stays on
        // its temporary file even when the copy has replaced the target, because it is still being
        // written.
        const bool followed = c.finished && c.replaced;
        EXPECT_EQ(saving.path(), followed ? target : temporary) << c.what;
        EXPECT_EQ(saving.fileState(), followed ? telemetry::Run::userFile : telemetry::Run::temporaryFile) << c.what;
        saving.close();
        EXPECT_EQ(fs::exists(target), true) << c.what << ": closing the run keeps the target";
    }
}

// A save copies the bytes the run took, whatever became of its file's name since: the file renamed, another file put
// under its name or the name removed. A file written into since holds what is no longer the run's: the save is
// refused and nothing written. The name leads to the run's file only while that file is there as the run left it.
TEST_F(RunFile, SaveCopiesTheBytesTheRunTookWhateverBecameOfItsFilesName)
{
    const fs::path file = home / "taken.kvl";
    // In the first three cases only the name changes and the bytes stay within the run's reach. In
    // the last the same file gets other bytes: opened for reading and writing it is not truncated,
    // but overwritten from its start.
    const struct {
        const char* what;
        std::function<void()> change;
        bool refused;
    } cases[] = {
        {"renamed, another file under its name",
         [&] {
             fs::rename(file, home / "elsewhere.kvl");
             writeText(file, "another file");
         },
         false},
        {"another file renamed over it",
         [&] {
             writeText(home / "other.kvl", "another file");
             fs::rename(home / "other.kvl", file);
         },
         false},
        {"removed", [&] { fs::remove(file); }, false},
        {"written into", [&] { std::ofstream(file, std::ios::in | std::ios::out) << "overwritten in place"; }, true},
    };
    for (const auto& c : cases) {
        const fs::path target = home / "kept.kvl";
        // An earlier case may have saved here, and the refused case checks that no target appears.
        fs::remove(target);
        writeText(file, "the run's bytes");
        telemetry::Run saving(9, files);
        saving.setOpenedFilePath(file);
        // Checked before the change as well, so that the false after it is known to come from the
        // change.
        EXPECT_TRUE(saving.fileCheck().now(file)) << c.what;
        c.change();
        EXPECT_FALSE(saving.fileCheck().now(file)) << c.what;

        if (c.refused) {
            EXPECT_THROW(saving.save(target), telemetry::RunFileChanged) << c.what;
            EXPECT_FALSE(fs::exists(target)) << c.what;
            EXPECT_EQ(saving.path(), file) << c.what;
        } else {
            EXPECT_TRUE(saving.save(target)) << c.what;
            EXPECT_EQ(readText(target), "the run's bytes") << c.what;
            // After the save the check belongs to the target: the old name no longer passes,
            // whatever file is there.
            EXPECT_TRUE(saving.fileCheck().now(target)) << c.what;
            EXPECT_FALSE(saving.fileCheck().now(file)) << c.what;
        }
        saving.close();
        // Only the first case makes this file; removing a missing one is no error.
        fs::remove(home / "elsewhere.kvl");
    }
}

class SharingRetry : public RunFile {
protected:
    // The handler holds a pointer to this fixture. The destructor takes it out before debugLines
    // goes, since the run in the base class is destroyed later still and might report something.
    SharingRetry()
    {
        platform::setDebugOutputHandler([this](std::string_view line) { debugLines.emplace_back(line); });
    }
    ~SharingRetry() override { platform::setDebugOutputHandler({}); }

    static FakeFileOperations::Failure busy(int times) { return {times, platform::FileError::inUse}; }

    std::vector<std::string> debugLines;
};

TEST_F(SharingRetry, FileInUseIsRetriedUntilItIsFree)
{
    startCapture("abcdef");
    run.parsedLength = 3;
    // Two refusals and then success make three attempts. Each refusal gives two lines, a heading
    // and the text of the error, so four lines are expected.
    files.failures["resize"] = busy(2);
    run.closeCaptureFile();
    EXPECT_EQ(files.attempts["resize"], 3);
    EXPECT_EQ(readText(run.path()), "abc");

    const std::string message = std::error_code(platform::FileError::inUse).message();
    EXPECT_THAT(debugLines, ElementsAre("Run::do_resize_file() got the following error, will retry...", message,
                                        "Run::do_resize_file() got the following error, will retry...", message));

    debugLines.clear();
    files.failures["remove"] = busy(1);
    const fs::path capture = run.path();
    run.close();
    EXPECT_FALSE(fs::exists(capture));
    EXPECT_THAT(debugLines, ElementsAre("Run::do_remove() got the following error, will retry...", message));
}

TEST_F(SharingRetry, FileStillInUseAfterTwentyRetriesIsAnError)
{
    startCapture("abc");
    const fs::path capture = run.path();
    // More refusals than there are retries, so the limit ends the loop and not a file that becomes
    // free.
    files.failures["remove"] = busy(1000);
    // Written out instead of EXPECT_THROW, because the code in the exception matters too: it must
    // still be the one of the last refusal.
    try {
        run.close();
        FAIL() << "no error";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), platform::FileError::inUse);
    }
    // One first attempt and 20 retries make 21. Only a failure that is retried is logged, with two
    // lines each, so there are 40 lines and not 42.
    EXPECT_EQ(files.attempts["remove"], 21);
    EXPECT_EQ(debugLines.size(), 40u);
    // The run could not remove its file; this call goes to the file system directly, past the
    // failures still set.
    fs::remove(capture);
}

TEST_F(SharingRetry, OtherErrorsAreNotRetried)
{
    startCapture("abcdef");
    run.parsedLength = 3;
    // The error is set once, so a retry would succeed and hide it. The attempt count of 1 and the
    // exception show that there was none.
    files.failures["resize"] = {1, std::make_error_code(std::errc::permission_denied)};
    EXPECT_THROW(run.closeCaptureFile(), fs::filesystem_error);
    EXPECT_EQ(files.attempts["resize"], 1);
    EXPECT_TRUE(debugLines.empty());
    // The capture has ended although the cut failed, so the run does not go on writing after the
    // exception.
    EXPECT_FALSE(run.hasCaptureStream());
}

}
