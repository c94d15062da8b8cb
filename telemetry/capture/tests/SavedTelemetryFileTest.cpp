// Saving a run's telemetry file again and again: whatever the run was (opened whole, undated, cut inside a value,
// loaded until the memory limit stopped it, captured live) and wherever it was saved before, each save writes the file
// its first save wrote: the stream's whole values, then one block with the capture's date and every record.
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/TelemetryFileLoader.h"
#include "telemetry/capture/TelemetryFileMetaData.h"
#include "telemetry/capture/tests/support/KvlFiles.h"
#include "telemetry/capture/tests/support/RecordingLoadHost.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"
#include "telemetry/database/tests/support/FakeTelemetryInputStream.h"

#include "platform/fileops/tests/support/SmallDisk.h"
#include "platform/fileops/tests/support/TextFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;
using SavedRun = telemetry::Run;

class SavingAgain : public ::testing::Test {
protected:
    ~SavingAgain() override
    {
        setMemoryLimit(defaultMemoryLimit);
        RunListGuard guard(true);
        guard.list().closeAllRuns();
    }

    int32_t load(const fs::path& file)
    {
        const std::string text = file.string();
        metadata.clear();
        return loadTelemetryFile(std::u16string(text.begin(), text.end()), metadata, host);
    }

    // Saves the run under the name with the records; the stream's length in the saved file, none when not saved.
    std::optional<uint64_t> save(int32_t run, const fs::path& name)
    {
        RunGuard guard(uint32_t(run), true);
        return guard.run()->save(name, &records);
    }

    template <typename Read>
    auto readRun(int32_t run, Read read)
    {
        RunGuard guard(uint32_t(run), false);
        return read(*guard.run());
    }

    uint32_t frames(int32_t run)
    {
        return readRun(run, [](SavedRun& r) { return r.database->getShownFrameCount(); });
    }

    // The records a saved copy of the source holds: the date of a dated capture, then the save's.
    SimpleValueMap savedRecords(bool dated) const
    {
        SimpleValueMap expected = records;
        if (dated)
            expected.set(".tlm.date", 1.5e12);
        return expected;
    }

    // A live capture of the stream that has ended, as the listener leaves it.
    static void capture(SavedRun& run, const Bytes& stream)
    {
        run.openCaptureFile(std::make_shared<FakeTelemetryInputStream>(), ".kvl");
        const size_t part = stream.size() / 2;
        run.write(stream.data(), part);
        run.write(stream.data() + part, stream.size() - part);
        run.parsedLength = stream.size();
        run.closeCaptureFile();
    }

    // Run where the live-capture folder is a small file system (onSmallDisk): a capture of the stream is saved to the
    // target once the folder is full (a target there holding "older file" before), then again to "again.kvl" once
    // saved. What the save did to the run, its capture, the folder (the capture named CAPTURE) and a target there.
    std::string saveFromFullFolder(const Bytes& stream, const fs::path& target)
    {
        SavedRun live(1000);
        capture(live, stream);
        const fs::path captured = live.path(), captures = captured.parent_path();
        const bool targetThere = target.parent_path().parent_path() == captures;
        if (targetThere) {
            fs::create_directory(target.parent_path());
            platform::testing::writeText(target, "older file");
        }
        if (const std::error_code error = platform::testing::fillUp(captures / "filler"))
            return "the folder was not filled: " + error.message();
        std::ostringstream told;
        try {
            const std::optional<uint64_t> saved = live.save(target, &records);
            told << (saved == stream.size() ? "saved" : "not saved whole") << "\n";
        } catch (const fs::filesystem_error& error) {
            told << "refused: " << error.code().message() << "\n";
        }
        told << (live.fileState() == SavedRun::userFile ? "user file" : "temporary file") << " at "
             << (live.path() == target ? "the target" : live.path() == captured ? "the capture" : "another file")
             << (live.fileCheck().now(target) ? ", held" : ", not held") << "\n";
        told << "capture "
             << (!fs::exists(captured) ? "gone" : readFile(captured) == stream ? "as it was" : "changed") << "\n";
        told << "the folder holds: " << namesIn(captures, captured.filename().string()) << "\n";
        if (targetThere)
            told << "the target folder holds: " << namesIn(target.parent_path(), "")
                 << "\nthe target reads: " << platform::testing::readText(target) << "\n";
        else if (live.fileState() == SavedRun::userFile && !live.save(folder / "again.kvl", &records))
            told << "not saved again\n";
        live.close();
        return told.str();
    }

    // The names in the folder, sorted, with `capture` in them as CAPTURE.
    static std::string namesIn(const fs::path& place, const std::string& capture)
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(place)) {
            std::string name = entry.path().filename().string();
            const size_t at = capture.empty() ? std::string::npos : name.find(capture);
            names.insert(at == std::string::npos ? name : name.replace(at, capture.size(), "CAPTURE"));
        }
        std::string listed;
        for (const std::string& name : names)
            listed += (listed.empty() ? "" : ", ") + name;
        return listed;
    }

    const fs::path folder = fs::path(std::getenv("TMPDIR"));
    PumpRecorder pump;
    RecordingLoadHost host;
    SimpleValueMap metadata;
    SimpleValueMap records;
};

// The bytes this process has read so far, from files or anything else.
uint64_t bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// The file is the run's own while only touched, and no longer once a byte of it changed in place.
void expectTheRunsOwnUntilItsBytesChange(const std::string& what, platform::SavedFileCheck& check, const fs::path& file)
{
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::minutes(1));
    EXPECT_TRUE(check.now(file)) << what << ": touched";
    {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(1000);
        out.put('\x7f');
    }
    EXPECT_FALSE(check.now(file)) << what << ": a byte changed in place";
}

// What a source gives the chain: the run to save again and again, and the file its first save wrote.
struct Source {
    std::string name;
    Bytes bytes;
    bool dated = true;
};

Bytes cutAt(Bytes bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

// A chain of saves of one run: as another name, as a second one, as the first again, then where it is.
TEST_F(SavingAgain, EveryLinkOfAChainOfSavesWritesTheFileTheFirstSaveWrote)
{
    records.set(".tlm.optimize.selectionStart", 4);
    records.set(".tlm.optimize.selectionEnd", 9);
    records.set(".tlm.optimize.startedIn3DStandbyMode", false);
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    KvlOptions plain;
    plain.frames = 300;
    KvlOptions longValue;
    longValue.longValueWithReferences = true;
    KvlOptions undated = KvlOptions::emptyMetaHeader();
    undated.frames = 40;
    std::vector<Source> sources = {
        {"dated", makeKvl(plain)}, {"undated", makeKvl(undated), false}, {"long value", makeKvl(longValue)}};
    const Bytes whole = makeKvl(plain);
    for (int cut = 0; cut < 4; ++cut) {
        const size_t length = std::uniform_int_distribution<size_t>(300, whole.size() - 1)(random);
        sources.push_back({"cut after " + std::to_string(length) + " bytes", cutAt(whole, length)});
    }
    for (const Source& source : sources) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + source.name);
        const fs::path original = folder / "source.kvl", once = folder / "once.kvl";
        const fs::path first = folder / "first.kvl", second = folder / "second.kvl";
        writeFile(original, source.bytes);
        const int32_t opened = load(original);
        ASSERT_GE(opened, 0);
        const uint32_t shown = frames(opened);
        ASSERT_TRUE(save(opened, once));
        const Bytes saved = readFile(once);

        const int32_t chained = load(original);
        ASSERT_GE(chained, 0);
        for (const fs::path& target : {first, second, first, first}) {
            ASSERT_TRUE(save(chained, target)) << target;
            EXPECT_EQ(readFile(target), saved) << target;
        }

        const int32_t copy = load(second);
        ASSERT_GE(copy, 0);
        EXPECT_EQ(frames(copy), shown);
        EXPECT_EQ(readRun(copy, [](SavedRun& r) { return r.parsedLength; }), saved.size()) << "a torn end";
        EXPECT_EQ(metadata.entries(), savedRecords(source.dated).entries());
    }
}

// A load the memory limit stopped knows not where the file's whole values end: its saves find it, and write what a
// save of the whole run writes.
TEST_F(SavingAgain, ARunTheMemoryLimitStoppedSavesTheFilesWholeValues)
{
    records.set(".tlm.optimize.selectionEnd", 2);
    KvlOptions options;
    options.frames = 100000;
    const Bytes whole = makeKvl(options);
    ASSERT_GT(whole.size(), 3 * telemetryFileChunkSize);
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    for (const size_t length : {whole.size(), std::uniform_int_distribution<size_t>(
                                                  2 * telemetryFileChunkSize, whole.size() - 1)(random)}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", cut after " + std::to_string(length) + " bytes");
        const fs::path original = folder / "large.kvl", once = folder / "once.kvl", copy = folder / "copy.kvl";
        writeFile(original, cutAt(whole, length));
        const int32_t loaded = load(original);
        ASSERT_GE(loaded, 0);
        ASSERT_TRUE(save(loaded, once));

        host.onReport = [](double) { setMemoryLimit(1); };
        const int32_t stopped = load(original);
        host.onReport = nullptr;
        setMemoryLimit(defaultMemoryLimit);
        ASSERT_GE(stopped, 0);
        ASSERT_LT(frames(stopped), frames(loaded));
        for (const fs::path& target : {copy, copy, original}) {
            ASSERT_TRUE(save(stopped, target)) << target;
            EXPECT_EQ(readFile(target), readFile(once)) << target;
        }
    }
}

// A live capture is copied while it goes on and moved once it has ended; every copy is what a save of the file it
// leaves writes.
TEST_F(SavingAgain, ALiveCaptureSavedWhileItGoesOnAndAfterItEndedWritesWhatItsFileSavedWrites)
{
    records.set(".tlm.optimize.selectionStart", false);
    KvlOptions options;
    options.frames = 60;
    const Bytes stream = makeKvl(options);
    const fs::path original = folder / "captured.kvl", once = folder / "once.kvl";
    const fs::path first = folder / "first.kvl", second = folder / "second.kvl";
    writeFile(original, stream);
    const int32_t opened = load(original);
    ASSERT_GE(opened, 0);
    ASSERT_TRUE(save(opened, once));
    const Bytes saved = readFile(once);

    SavedRun live(1000);
    live.openCaptureFile(std::make_shared<FakeTelemetryInputStream>(), ".kvl");
    const size_t part = stream.size() / 2;
    live.write(stream.data(), part);
    live.write(stream.data() + part, stream.size() - part);
    live.parsedLength = stream.size();
    for (const fs::path& target : {first, second, first})
        EXPECT_TRUE(live.save(target, &records)) << target;
    EXPECT_EQ(readFile(first), saved);
    EXPECT_EQ(readFile(second), saved);
    EXPECT_EQ(live.fileState(), SavedRun::temporaryFile);

    live.closeCaptureFile();
    const fs::path capture = live.path();
    for (const fs::path& target : {second, first, first}) {
        ASSERT_TRUE(live.save(target, &records)) << target;
        EXPECT_EQ(readFile(target), saved) << target;
    }
    EXPECT_EQ(live.fileState(), SavedRun::userFile);
    EXPECT_FALSE(fs::exists(capture)) << "the capture was moved, not copied";
    live.close();
}

// A finished capture whose folder is full, as a full temporary folder leaves it, is saved into a folder with room as
// any save writes it, whether or not the block the save adds fits the capture's last page (a stream 40 bytes short of
// a page, one 40 bytes past one), and goes from the full folder as a moved capture does; saved again, it writes the
// same.
// A target in the full folder is refused with the reason, the capture and the older target left as they were.
TEST_F(SavingAgain, AFinishedCaptureWhoseFolderIsFullIsSavedWholeIntoAFolderWithRoom)
{
    records.set(".tlm.optimize.selectionStart", 3);
    constexpr size_t page = 4096;
    const char* const movedAway = "saved\nuser file at the target, held\ncapture gone\nthe folder holds: filler\n";
    const struct {
        size_t length;
        bool targetInFullFolder;
        const char* told;
    } cases[] = {
        {3 * page + 40, false, movedAway},
        {3 * page - 40, false, movedAway},
        {3 * page - 40, true,
         "refused: No space left on device\ntemporary file at the capture, not held\ncapture as it was\n"
         "the folder holds: .CAPTURE.cut, CAPTURE, filler, full\nthe target folder holds: kept.kvl\n"
         "the target reads: older file\n"},
    };
    const fs::path captures = getTempDataDirectory();
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.length) + " bytes, target " + (c.targetInFullFolder ? "in" : "out of")
            + " the full folder";
        KvlOptions options;
        options.frames = 60;
        options.length = c.length;
        const Bytes stream = makeKvl(options);
        ASSERT_EQ(stream.size(), c.length);
        const fs::path target = c.targetInFullFolder ? captures / "full" / "kept.kvl" : folder / "saved.kvl";
        fs::remove(folder / "saved.kvl");
        fs::remove(folder / "again.kvl");
        const platform::testing::SmallDiskOutcome outcome
            = platform::testing::onSmallDisk(captures, "1m", [&] { return saveFromFullFolder(stream, target); });
        if (!outcome.ran)
            GTEST_SKIP() << "no private mount can be made here: " << outcome.text;
        EXPECT_EQ(outcome.text, c.told) << what;
        if (c.targetInFullFolder || outcome.text != c.told)
            continue;

        const fs::path expected = folder / "expected.kvl";
        SavedRun roomy(1001);
        capture(roomy, stream);
        ASSERT_TRUE(roomy.save(expected, &records)) << what;
        roomy.close();
        EXPECT_EQ(readFile(target), readFile(expected)) << what;
        EXPECT_EQ(readFile(folder / "again.kvl"), readFile(expected)) << what << ": saved again";
        writeFile(folder / "sent.kvl", stream);
        const int32_t sent = load(folder / "sent.kvl"), reopened = load(target);
        ASSERT_GE(sent, 0) << what;
        ASSERT_GE(reopened, 0) << what;
        EXPECT_EQ(frames(reopened), frames(sent)) << what;
        EXPECT_EQ(metadata.entries(), savedRecords(true).entries()) << what;
    }
}
// A run knows its file by the checksum of the bytes its load read or its save wrote: a load reads the file once, a save
// that copies reads its source once, and a finished capture moved by its save is read again only where the save
// changed it.
TEST_F(SavingAgain, ARunKnowsItsFileByTheBytesItsLoadOrItsSaveReadOrWrote)
{
    KvlOptions options;
    options.frames = 60;
    options.length = 4 << 20;
    const Bytes stream = makeKvl(options);
    const uint64_t once = stream.size() + (1 << 20), slack = 1 << 20;
    const auto runOf = [](int32_t run) { return RunGuard(uint32_t(run), false).run(); };

    writeFile(folder / "opened.kvl", stream);
    uint64_t before = bytesRead();
    const int32_t opened = load(folder / "opened.kvl");
    ASSERT_GE(opened, 0);
    EXPECT_LE(bytesRead() - before, once) << "opened";
    expectTheRunsOwnUntilItsBytesChange("opened", runOf(opened)->fileCheck(), folder / "opened.kvl");

    writeFile(folder / "source.kvl", stream);
    const int32_t copied = load(folder / "source.kvl");
    before = bytesRead();
    ASSERT_TRUE(save(copied, folder / "copied.kvl"));
    EXPECT_LE(bytesRead() - before, once) << "saved as another name";
    expectTheRunsOwnUntilItsBytesChange("saved as another name", runOf(copied)->fileCheck(), folder / "copied.kvl");

    SavedRun streaming(1000);
    streaming.openCaptureFile(std::make_shared<FakeTelemetryInputStream>(), ".kvl");
    streaming.write(stream.data(), stream.size());
    streaming.parsedLength = stream.size();
    before = bytesRead();
    ASSERT_TRUE(streaming.save(folder / "streaming.kvl", &records));
    EXPECT_LE(bytesRead() - before, once) << "a live capture saved";
    expectTheRunsOwnUntilItsBytesChange("a live capture saved", streaming.fileCheck(), folder / "streaming.kvl");
    streaming.close();

    SavedRun finished(1001);
    capture(finished, stream);
    before = bytesRead();
    ASSERT_TRUE(finished.save(folder / "moved.kvl", &records));
    EXPECT_EQ(finished.fileState(), SavedRun::userFile);
    EXPECT_LE(bytesRead() - before, slack) << "a finished capture moved by its save";
    expectTheRunsOwnUntilItsBytesChange("a finished capture moved", finished.fileCheck(), folder / "moved.kvl");
    finished.close();
}

}
}
