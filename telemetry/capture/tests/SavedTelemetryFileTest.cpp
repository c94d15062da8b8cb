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

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>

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

    const fs::path folder = fs::path(std::getenv("TMPDIR"));
    PumpRecorder pump;
    RecordingLoadHost host;
    SimpleValueMap metadata;
    SimpleValueMap records;
};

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

}
}
