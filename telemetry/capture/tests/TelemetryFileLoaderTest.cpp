// Loading telemetry files: runs and their metadata, progress and cancel, limits, failures, logging.
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/TelemetryFileLoader.h"
#include "telemetry/capture/TelemetryFileMetaData.h"
#include "telemetry/capture/TelemetryLogging.h"
#include "telemetry/capture/tests/support/CapturedConsoleLog.h"
#include "telemetry/capture/tests/support/KvlFiles.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"
#include "telemetry/capture/tests/support/RecordingLoadHost.h"
#include "telemetry/capture/tests/support/RunProbes.h"
#include "telemetry/decoding/tests/support/DecodedRun.h"

#include "platform/descriptors/tests/support/StartedProgramDescriptors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;
using LoadedRun = telemetry::Run;

// Loads generated telemetry files through loadTelemetryFile and checks the resulting run, the
// calls made to the host, the posted events and the log. Each test writes a file to the shared
// path, calls load(), then inspects the run under a guard through readRun() and the pump's calls
// through events(). Many expectations come from a reference run that is fed the same bytes
// directly. The memory limit, the logging switch and the run list outlive a test, so the
// destructor resets them; host, pump and metadata keep collecting across several loads within one
// test.
class TelemetryFileLoaderTest : public ::testing::Test {
protected:
    ~TelemetryFileLoaderTest() override
    {
        // Tests lower the limit to 1 and turn logging on; left that way, these settings would
        // reach the next test in the process.
        setMemoryLimit(defaultMemoryLimit);
        disableTelemetryLogging();
        RunListGuard guard(true);
        guard.list().closeAllRuns();
    }

    int32_t load(const fs::path& file)
    {
        // Each byte of the path becomes one UTF-16 unit, which is a correct conversion for ASCII
        // paths.
        const std::string text = file.string();
        return loadTelemetryFile(std::u16string(text.begin(), text.end()), metadata, host);
    }

    // The pump's calls apart from the builder's status changes.
    std::vector<std::string> events()
    {
        // Posted events reach the recorder when the pump is drained, so this must come before the
        // calls are read. The calls are not cleared here: a second events() returns the earlier
        // ones too.
        drainMainThreadPump();
        std::vector<std::string> kept;
        for (const std::string& call : pump.calls())
            if (call.find("statusChange") == std::string::npos)
                kept.push_back(call);
        return kept;
    }

    template <typename Read>
    auto readRun(int32_t run, Read read)
    {
        // The guard is held while read runs. The plain auto return type makes the result a copy,
        // so it stays usable after the guard is gone, even where an accessor returns a reference.
        RunGuard guard(uint32_t(run), false);
        EXPECT_NE(guard.run(), nullptr);
        return read(*guard.run());
    }

    // TMPDIR must be set, since getenv gives null otherwise. All tests of this fixture use the
    // same file name, so each one writes or removes the file before loading.
    fs::path path = fs::path(std::getenv("TMPDIR")) / "capture.kvl";
    PumpRecorder pump;
    RecordingLoadHost host;
    SimpleValueMap metadata;
};

uint32_t lastRunIndex()
{
    // With an empty list the subtraction wraps to the largest uint32_t; adding 1, as the memory
    // limit test does, brings it back to 0.
    RunListGuard guard(false);
    return guard.list().size() - 1;
}

TEST_F(TelemetryFileLoaderTest, LoadsAFileIntoARunAsTheLiveDecodingPathWould)
{
    const Bytes bytes = makeKvl({});
    writeFile(path, bytes);
    const int32_t run = load(path);
    ASSERT_GE(run, 0);

    // The expected dump is not written out by hand: the same bytes go straight into a decoder, and
    // both runs must dump alike.
    DecodedRun reference;
    reference.feed(bytes);
    EXPECT_EQ(dumpOf(run), reference.dump());
    EXPECT_NE(dumpOf(run).find(", main, tick\n"), std::string::npos) << "the sample after the last frame entry";
    EXPECT_EQ(readRun(run, [](LoadedRun& r) { return r.database->getFrameCount(); }), 6);
    EXPECT_EQ(readRun(run, [](LoadedRun& r) { return r.parsedLength; }), bytes.size());
    EXPECT_EQ(readRun(run, [](LoadedRun& r) { return r.fileState(); }), LoadedRun::userFile);
    EXPECT_EQ(readRun(run, [](LoadedRun& r) { return r.path(); }), path);
    EXPECT_EQ(readRun(run, [](LoadedRun& r) { return r.builder; }), nullptr);
    EXPECT_TRUE(metadata.empty());
    EXPECT_EQ(host.localized, std::vector<std::string>{"$$$/tavrel/app/OpenKVLFile/Opening=Opening"});
    EXPECT_EQ(host.titles, std::vector<std::u16string>{u"Opening capture.kvl"});
    EXPECT_EQ(host.announced, std::vector<int32_t>{run});
    // Loading fills the first half of the progress and a last report gives 1.0. This file fits in
    // one chunk, so the only loading report is already 0.5.
    EXPECT_EQ(host.fractions, (std::vector<double>{0.5, 1.0}));
    EXPECT_TRUE(events().empty());
}

TEST_F(TelemetryFileLoaderTest, AppendedMetadataComesBackAndPutsTheRunIn3DStandby)
{
    const Bytes bytes = makeKvl(KvlOptions::emptyMetaHeader());
    writeFile(path, bytes);
    const int32_t plain = load(path);
    ASSERT_GE(plain, 0);
    EXPECT_TRUE(metadata.empty());
    EXPECT_FALSE(readRun(plain, [](LoadedRun& r) { return r.database->startedInThreeDStandby; }));

    SimpleValueMap saved;
    saved.set(".tlm.optimize.selectionStart", 3);
    saved.set(".tlm.optimize.startedIn3DStandbyMode", true);
    // The data length places the block right behind the data, where the decoder must not take it
    // for samples; the frame count below stays at 6.
    ASSERT_TRUE(appendFileMetaData(path.string(), bytes.size(), saved));
    const int32_t standby = load(path);
    ASSERT_GE(standby, 0);
    EXPECT_EQ(metadata.entries(), saved.entries());
    EXPECT_TRUE(readRun(standby, [](LoadedRun& r) { return r.database->startedInThreeDStandby; }));
    EXPECT_FALSE(readRun(standby, [](LoadedRun& r) { return r.database->leftThreeDStandby; }));
    EXPECT_EQ(readRun(standby, [](LoadedRun& r) { return r.database->getFrameCount(); }), 6);

    SimpleValueMap exited;
    exited.set(".tlm.optimize.threeDStandbyModeHasExited", true);
    exited.set(".tlm.optimize.exit3DStandbyModeTime", 5000);
    // The length is again that of the data alone, although the file already ends with the first
    // block. That block is kept and the new one follows it.
    ASSERT_TRUE(appendFileMetaData(path.string(), bytes.size(), exited));
    // Cleared so that the four entries counted below can come only from this load: two from each
    // appended block.
    metadata.clear();
    const int32_t left = load(path);
    ASSERT_GE(left, 0);
    EXPECT_EQ(metadata.entries().size(), 4u);
    EXPECT_TRUE(readRun(left, [](LoadedRun& r) { return r.database->leftThreeDStandby; }));
    EXPECT_EQ(readRun(left, [](LoadedRun& r) { return r.database->standbyExitTime; }), 5000u);
}

TEST_F(TelemetryFileLoaderTest, CancelingDuringTheLoadOrTheAnnouncementClosesTheRun)
{
    KvlOptions options;
    options.frames = 50000;
    writeFile(path, makeKvl(options));
    // With more than two chunks in the file, a load that ignored the cancel would report more than
    // once.
    ASSERT_GT(fs::file_size(path), 2 * telemetryFileChunkSize);

    host.cancelAfterReports = 1;
    EXPECT_EQ(load(path), -1);
    EXPECT_EQ(host.fractions.size(), 1u);  // no chunk after the cancel
    EXPECT_FALSE(isOpen(int32_t(lastRunIndex())));
    EXPECT_TRUE(host.announced.empty());

    // Zero switches the cancel by report count off, so this load gets as far as the announcement
    // and is canceled there.
    host.cancelAfterReports = 0;
    host.cancelWhileAnnouncing = true;
    EXPECT_EQ(load(path), -1);
    // The host has recorded one announcement over both loads, because the first was canceled
    // before it reached that point.
    EXPECT_EQ(host.announced, std::vector<int32_t>{int32_t(lastRunIndex())});
    EXPECT_FALSE(isOpen(int32_t(lastRunIndex())));
    EXPECT_TRUE(events().empty());
}

// The decoder takes the bytes in smaller pieces, but progress still comes once a chunk.
TEST_F(TelemetryFileLoaderTest, ProgressComesOnceAChunk)
{
    KvlOptions options;
    options.frames = 30000;
    const Bytes bytes = makeKvl(options);
    writeFile(path, bytes);
    // Rounded up, as a partly filled last chunk also reports: a file of two and a half chunks
    // counts 3.
    const size_t chunks = (bytes.size() + telemetryFileChunkSize - 1) / telemetryFileChunkSize;
    ASSERT_GT(chunks, 1u);

    const int32_t run = load(path);
    ASSERT_GE(run, 0);
    EXPECT_EQ(readRun(run, [](LoadedRun& r) { return r.parsedLength; }), bytes.size());
    // One report for each chunk, plus the closing one after loading. The last chunk's report
    // therefore sits at index chunks - 1 and is exactly 0.5.
    ASSERT_EQ(host.fractions.size(), chunks + 1);
    EXPECT_DOUBLE_EQ(host.fractions[0], 0.5 * double(telemetryFileChunkSize) / double(bytes.size()));
    EXPECT_EQ(host.fractions[chunks - 1], 0.5);
}

TEST_F(TelemetryFileLoaderTest, MemoryLimitRefusesTheOpenOrStopsTheLoadAfterAChunk)
{
    KvlOptions options;
    options.frames = 25000;
    writeFile(path, makeKvl(options));

    // An unchanged slot count after the refused load shows that it stopped before a run was added
    // to the list.
    const uint32_t slots = lastRunIndex() + 1;
    setMemoryLimit(1);
    EXPECT_EQ(load(path), -1);
    EXPECT_EQ(lastRunIndex() + 1, slots);
    EXPECT_EQ(events(), std::vector<std::string>{"event -1 memoryLimitReached_OpenRefused none"});
    EXPECT_TRUE(host.titles.empty());

    setMemoryLimit(defaultMemoryLimit);
    // Lowered from inside the first progress report, so the load starts under the default limit
    // and meets the low one only after its first chunk.
    host.onReport = [](double) { setMemoryLimit(1); };
    const int32_t run = load(path);
    ASSERT_GE(run, 0);
    EXPECT_EQ(host.announced, std::vector<int32_t>{run});
    const uint64_t parsed = readRun(run, [](LoadedRun& r) { return r.parsedLength; });
    // parsedLength ends at the last complete object, and the chunk may end inside the next one.
    // The lower bound allows for less than 200 such bytes.
    EXPECT_GT(parsed, telemetryFileChunkSize - 200);
    EXPECT_LE(parsed, telemetryFileChunkSize);
    // The first entry is still the event of the refused load above, since the recorded calls were
    // not cleared.
    EXPECT_EQ(events(), (std::vector<std::string>{"event -1 memoryLimitReached_OpenRefused none",
                            "event " + std::to_string(run) + " memoryLimitReached_LoadingStopped none"}));
    ASSERT_GE(host.fractions.size(), 2u);
    // A stopped load skips the remaining chunks and reports the end of the loading half next.
    EXPECT_EQ(host.fractions[1], 0.5);
}

TEST_F(TelemetryFileLoaderTest, FailuresPostTheirEventAndLeaveNoRun)
{
    const Bytes good = makeKvl({});
    KvlOptions tooNew;
    tooNew.version = "4,0";
    KvlOptions tooOld;
    tooOld.version = "-1,0";
    // Appended to a good file below, so decoding fails only after valid content has been accepted;
    // even then no open run may remain.
    NoltStreamEncoder badReference;
    badReference.object(".value", {"name", "value"}).raw({0x06, 0x7E});  // string reference 63
    struct Case {
        const char* what;
        Bytes file;
        std::string event;  // empty: none
    };
    // The user reads which file is not valid: it may be one of several opened at once.
    const std::string unparsable = "event -1 unparsableTelemetryData '" + path.string() + "'";
    // An empty file member means that nothing is written, which makes the first case a missing
    // file. The version cases differ in the event's flag: true for too old, false for too new.
    const Case cases[] = {
        {"missing file", {}, ""},
        {"shorter than the signature", Bytes(good.begin(), good.begin() + 5), unparsable},
        {"foreign start", concat({Bytes{0x0A, 0x24}, good}), unparsable},
        {"version too new", makeKvl(tooNew), "event -1 telemetryFileOpenVersionMismatch false"},
        {"version too old", makeKvl(tooOld), "event -1 telemetryFileOpenVersionMismatch true"},
        {"malformed stream", concat({good, badReference.bytes()}), unparsable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pump.handlers->calls.clear();
        // Removes what an earlier case or test left at the path; otherwise the missing file case
        // would find a file to load.
        fs::remove(path);
        if (!c.file.empty())
            writeFile(path, c.file);
        EXPECT_EQ(load(path), -1);
        EXPECT_FALSE(isOpen(int32_t(lastRunIndex())));
        EXPECT_EQ(events(), c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event});
    }
    EXPECT_TRUE(host.announced.empty());
}

TEST_F(TelemetryFileLoaderTest, FileCutInsideAnObjectLoadsWhatIsCompleteAndTellsHowManyBytesWereNotLoaded)
{
    const Bytes complete = makeKvl({});
    NoltStreamEncoder tail;
    tail.object(".span", {"name", "span", "delta"}).string("cut.short").integer(1);
    // The object declares three members but gets two values, and its last byte is dropped as well,
    // so the stream ends inside it.
    const Bytes torn = concat({complete, Bytes(tail.bytes().begin(), tail.bytes().end() - 1)});
    writeFile(path, torn);
    const CapturedConsoleLog log;
    const int32_t run = load(path);
    ASSERT_GE(run, 0);
    // The parsed length stops where the torn object begins, which makes the cut the difference
    // between the two sizes.
    EXPECT_EQ(readRun(run, [](LoadedRun& r) { return r.parsedLength; }), complete.size());
    DecodedRun reference;
    reference.feed(complete);
    EXPECT_EQ(dumpOf(run), reference.dump());
    const std::size_t cut = torn.size() - complete.size();
    const std::string expected = "loadTelemetryFile - " + path.string() + ": The file ends inside a value: its last "
        + std::to_string(cut) + " bytes were not loaded.";
    EXPECT_NE(log.text().find(expected), std::string::npos) << log.text();
    // std::to_string of a double prints six decimals, so a cut of 20 bytes would read 20.000000 in
    // the expected event.
    EXPECT_EQ(events(), std::vector<std::string>{"event " + std::to_string(run) + " telemetryFileIncomplete "
                                                 + std::to_string(double(cut))})
        << "the user is told, after the run was announced";
    EXPECT_EQ(host.announced.size(), 1u);
}

// A capture cut by a failed write and kept with the record of its cut tells the loss the record knows, in place of its
// torn tail: never less than it is, so what was loaded bounds what the record says was kept. A record of a file of
// another length is no record of this one.
TEST_F(TelemetryFileLoaderTest, ACutCaptureKeptWithItsRecordTellsAllItLacksOfWhatItsRunReceived)
{
    const Bytes complete = makeKvl({});
    NoltStreamEncoder tail;
    tail.object(".span", {"name", "span", "delta"}).string("cut.short").integer(1);
    const Bytes torn = concat({complete, Bytes(tail.bytes().begin(), tail.bytes().end() - 1)});
    DecodedRun reference;
    reference.feed(complete);
    const int32_t frames = reference.database.getShownFrameCount();
    ASSERT_GT(frames, 0);
    // The told values are the smaller of what the record claims and what was loaded: a claim of
    // frames + 5 is told as frames. The zeros of the stale case are not compared, because that
    // case leaves the loop body early.
    const struct {
        const char* what;
        uint64_t bytesKept;
        int32_t framesKept;
        bool stale;
        uint64_t toldBytesKept;
        int32_t toldFramesKept;
    } cases[] = {
        {"as the record says", complete.size(), frames, false, complete.size(), frames},
        {"a record that says more was kept", torn.size(), frames + 5, false, complete.size(), frames},
        {"a stale record", complete.size(), frames, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary guard lives until the end of this statement, so it is released before
        // load() needs the run list.
        RunListGuard(true).list().closeAllRuns();
        pump.handlers->calls.clear();
        writeFile(path, torn);
        CaptureLoss recorded;
        recorded.bytesKept = c.bytesKept;
        recorded.bytesReceived = torn.size() + 5000;
        recorded.framesKept = c.framesKept;
        recorded.framesReceived = frames + 100;
        // A false result means that the record was written.
        ASSERT_FALSE(writeCaptureLossRecord(path, recorded));
        // Must follow the writing of the record: the file becomes one byte shorter than the one
        // recorded, which makes the record stale.
        if (c.stale)
            writeFile(path, Bytes(torn.begin(), torn.end() - 1));
        const int32_t run = load(path);
        ASSERT_GE(run, 0);
        const std::optional<CaptureLoss> told = readRun(run, [](LoadedRun& r) { return r.captureLoss(); });
        // Without a valid record the load falls back to the event for a torn tail, whose count is
        // one lower here because the file lost one more byte.
        if (c.stale) {
            EXPECT_FALSE(told);
            EXPECT_EQ(events(), std::vector<std::string>{"event " + std::to_string(run) + " telemetryFileIncomplete "
                                                         + std::to_string(double(torn.size() - 1 - complete.size()))});
            continue;
        }
        ASSERT_TRUE(told);
        EXPECT_EQ(told->bytesKept, c.toldBytesKept);
        EXPECT_EQ(told->framesKept, c.toldFramesKept);
        EXPECT_EQ(told->bytesReceived, torn.size() + 5000);
        EXPECT_EQ(told->framesReceived, frames + 100);
        EXPECT_EQ(events(), std::vector<std::string>{"event " + std::to_string(run) + " telemetryFileCut '"
                                                     + path.string() + "'"});
    }
    // Other tests load from the same path, so the record must not stay beside it.
    removeCaptureLossRecord(path);
}

TEST_F(TelemetryFileLoaderTest, WithLoggingOnTheLoadWritesTheMetricLog)
{
    writeFile(path, makeKvl({}));
    const fs::path documents = fs::path(std::getenv("HOME")) / "PeliscaDocuments";
    // Emptied before logging is turned on, so that the single log found afterwards is the one this
    // load wrote.
    fs::remove_all(documents);
    enableTelemetryLogging();
    ASSERT_GE(load(path), 0);
    std::vector<fs::path> logs;
    for (const fs::directory_entry& entry : fs::directory_iterator(documents))
        logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests for a prefix; the rest of
    // the name is left open.
    EXPECT_EQ(logs[0].filename().string().rfind("Telemetry ", 0), 0u);
    const Bytes text = readFile(logs[0]);
    // Only the start of the log is compared. The last line shows how a span is placed: it ends at
    // 600 and lasts 400, so it starts at 600 - 400 = 200.
    const std::string expectedStart =
        "{name= \".tlm.version\", valueType= \"char\", value= \"3,2\", endTime= 0},\n"
        "{name= \".tlm.date\", valueType= \"double\", value= 1.5e+12, endTime= 0},\n"
        "{name= \".enter\", endTime= 100},\n"
        "{name= \".qvx.frame\", valueType= \"int\", value= 1, endTime= 100},\n"
        "{debug= \"end of frame 1\"},\n"
        "\n"
        "{name= \"work.0\", span= 400, startTime= 200, endTime= 600},\n";
    EXPECT_EQ(std::string(text.begin(), text.begin() + long(expectedStart.size())), expectedStart);
}

// A program started while a file loads (a script's os.execute, through the shell) holds no descriptor of the file nor
// of the metric log the load writes.
TEST_F(TelemetryFileLoaderTest, AProgramStartedDuringTheLoadHoldsNoneOfItsFiles)
{
    writeFile(path, makeKvl({}));
    enableTelemetryLogging();
    std::set<std::string> held;
    // The program is started from a progress report, in the middle of the load. Once a list has
    // been obtained, later reports start no further program.
    host.onReport = [&](double) {
        if (held.empty())
            held = platform::testing::descriptorsOfAProgramStartedNow();
    };
    ASSERT_GE(load(path), 0);
    // An empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(held.empty());
    for (const std::string& target : held) {
        EXPECT_NE(target, path.string());
        EXPECT_EQ(target.find("PeliscaDocuments"), std::string::npos) << target;
    }
}

}
}
