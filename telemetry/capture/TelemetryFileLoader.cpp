// The telemetry-file load: checks, metadata, chunked decoding under the run's lock, announcement.
#include "telemetry/capture/TelemetryFileLoader.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/HeldFileStream.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/PathStrings.h"
#include "telemetry/capture/RunBuilderAttachment.h"
#include "telemetry/capture/StreamLength.h"
#include "telemetry/capture/StreamSignature.h"
#include "telemetry/capture/TelemetryFileMetaData.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/IncompleteTailText.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/fileops/HeldFile.h"
#include "platform/fileops/StreamChecksum.h"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace telemetry {

namespace {

constexpr int32_t noRun = -1;
constexpr std::size_t filePieceSize = 65536;

void closeRun(uint32_t index, RunList& runs)
{
    RunListGuard guard(true, runs);
    runs.closeRun(index);
}

// A line of the console log about the file.
void logAbout(const std::filesystem::path& path, const std::string& text)
{
    platform::WriteConsoleLogLine("loadTelemetryFile - " + path.string() + ": " + text);
}

// A file that holds no telemetry this loader reads: the reason goes to the console log, the file's name to the user.
void reportUnparsable(const std::filesystem::path& path, const std::string& reason)
{
    logAbout(path, reason);
    postTelemetryEventWithText(noRun, "unparsableTelemetryData", path.string());
}

bool startsWithSignature(std::istream& file)
{
    uint8_t head[telemetryStreamSignature.size()];
    file.read(reinterpret_cast<char*>(head), sizeof head);
    return fileSignatureMatches(head, size_t(file.gcount()));
}

struct RunBuilder {
    std::unique_ptr<TelemetryDataBaseBuilder> builder;
    StringPool* strings = nullptr;
};

// The builder of the run's database, set up from the file's metadata; none when the run is gone.
RunBuilder createBuilder(uint32_t index, const SimpleValueMap& metadata, RunList& runs)
{
    RunGuard guard(index, false, runs);
    if (!guard.run())
        return {};
    TelemetryDataBase& database = *guard.run()->database;
    const bool standby = metadata.getBool(".tlm.optimize.startedIn3DStandbyMode", false);
    auto builder = std::make_unique<TelemetryDataBaseBuilder>(database, standby);
    if (standby && metadata.getBool(".tlm.optimize.threeDStandbyModeHasExited", false))
        builder->markThreeDStandbyExited(uint64_t(int64_t(metadata.getInt(".tlm.optimize.exit3DStandbyModeTime", 0))));
    const double date = metadata.getDouble(".tlm.date", 0);
    if (date != 0)
        builder->addDoubleValue(internString(database.strings, ".tlm.date"), date);
    return {std::move(builder), &database.strings};
}

// The builder attached to the run while the file is decoded, and the decoding objects over it;
// freed in the order reader and dispatcher, detach, builder.
class FileDecoding {
public:
    FileDecoding(uint32_t index, RunBuilder builder, RunList& runs)
        : index_(index), runs_(runs), builder_(std::move(builder.builder))
    {
        attachRunBuilder(index_, builder_.get(), runs_);
        decoder_.emplace(*builder.strings, *builder_);
    }
    ~FileDecoding()
    {
        decoder_.reset();
        detachRunBuilder(index_, runs_);
    }
    FileDecoding(const FileDecoding&) = delete;
    FileDecoding& operator=(const FileDecoding&) = delete;

    // Feeds bytes under the run's exclusive lock; false when the run is gone.
    bool feed(const uint8_t* bytes, size_t count)
    {
        return withRun([&] { return decoder_->feed(bytes, count); });
    }
    // Ends the stream under the run's exclusive lock; false when the run is gone.
    bool finish()
    {
        return withRun([&] { return decoder_->finish(); });
    }
    uint64_t consumed() const { return consumed_; }

private:
    template <typename Decode>
    bool withRun(Decode decode)
    {
        RunGuard guard(index_, true, runs_);
        if (!guard.run())
            return false;
        consumed_ = decode();
        guard.run()->parsedLength = consumed_;
        return true;
    }

    uint32_t index_;
    RunList& runs_;
    std::unique_ptr<TelemetryDataBaseBuilder> builder_;
    std::optional<TelemetryStreamDecoder> decoder_;
    uint64_t consumed_ = 0;
};

// The run loaded from the file, the stream's bytes it took in and those at the file's end that hold no complete value.
struct LoadedFile {
    int32_t run = noRun;
    uint64_t consumed = 0;
    uint64_t incompleteBytes = 0;
};

// Reads up to a chunk and feeds it to the decoder in pieces small enough to stay in the cache between their read
// and their decoding, taking their checksum on the way; the count read, none when the run went away.
std::optional<size_t> feedChunk(std::istream& file, uint8_t* piece, FileDecoding& decoding,
                                platform::StreamChecksum& checksum)
{
    size_t count = 0;
    while (count < telemetryFileChunkSize && file) {
        const size_t wanted = std::min(filePieceSize, telemetryFileChunkSize - count);
        file.read(reinterpret_cast<char*>(piece), std::streamsize(wanted));
        const size_t read = size_t(file.gcount());
        if (read == 0)
            break;
        checksum.add(piece, read);
        if (!decoding.feed(piece, read))
            return std::nullopt;
        count += read;
    }
    return count;
}

// Steps the file through the decoder in chunks, from its first byte; no run when the run went away. The run takes the
// file held, with the checksum of its bytes when all of them were read.
LoadedFile decodeFile(std::istream& file, const std::filesystem::path& path, platform::HeldFile& held, uint32_t index,
                      const SimpleValueMap& metadata, panels::IProgressMonitor& monitor, RunList& runs)
{
    const uint64_t size = streamLength(file).value_or(0);
    RunBuilder builder = createBuilder(index, metadata, runs);
    if (!builder.builder)
        return {};
    FileDecoding decoding(index, std::move(builder), runs);
    const auto buffer = std::make_unique<uint8_t[]>(filePieceSize);
    const std::unique_ptr<panels::IProgressMonitor> reading = monitor.createSubMonitor(0.5);
    platform::StreamChecksum checksum;
    uint64_t total = 0;
    bool stopped = false;
    while (!stopped && file && !reading->isCanceled()) {
        const std::optional<size_t> count = feedChunk(file, buffer.get(), decoding, checksum);
        if (!count)
            return {};
        if (*count == 0)
            break;
        total += *count;
        reading->reportProgress(double(total) / double(size));
        if (isOverMemoryLimit()) {
            postTelemetryEvent(int32_t(index), "memoryLimitReached_LoadingStopped");
            reading->reportProgress(1.0);
            stopped = true;
        }
    }
    if (!decoding.finish())
        return {};
    RunGuard guard(index, true, runs);
    if (!guard.run())
        return {};
    const bool whole = !stopped && !reading->isCanceled();
    const bool readAll = whole && file.eof() && checksum.length() == held.identity().length;
    guard.run()->setOpenedFile(path, std::move(held), readAll ? std::optional(checksum.value()) : std::nullopt);
    if (!whole)
        guard.run()->noteLoadStopped();
    return {int32_t(index), decoding.consumed(), whole && decoding.consumed() < total ? total - decoding.consumed() : 0};
}

// The decoding failures end the load with their event; the run is closed.
LoadedFile decodeFileReportingFailures(std::istream& file, const std::filesystem::path& path, platform::HeldFile& held,
                                       uint32_t index, const SimpleValueMap& metadata,
                                       panels::IProgressMonitor& monitor, RunList& runs)
{
    try {
        return decodeFile(file, path, held, index, metadata, monitor, runs);
    } catch (const UnsupportedTelemetryVersion& failure) {
        postTelemetryEvent(noRun, "telemetryFileOpenVersionMismatch", failure.isTooOld());
    } catch (const UnparsableTelemetryData& failure) {
        reportUnparsable(path, failure.what());
    }
    return {};
}

// A file cut inside a value (as a killed program leaves its capture) loads what is complete; the user is told the rest.
void reportIncompleteTail(const std::filesystem::path& path, const LoadedFile& loaded)
{
    logAbout(path, incompleteTailText(loaded.incompleteBytes));
    postTelemetryEvent(loaded.run, "telemetryFileIncomplete", double(loaded.incompleteBytes));
}

// A capture cut by a failed write, kept with the record of its cut, lacks what its run received after the cut: the
// run knows it, counted from what was loaded where that is less than the record says.
std::optional<CaptureLoss> noteKnownLoss(const std::filesystem::path& path, const LoadedFile& loaded, RunList& runs)
{
    std::optional<CaptureLoss> loss = readCaptureLossRecord(path);
    RunGuard guard(uint32_t(loaded.run), true, runs);
    if (!loss || !guard.run())
        return std::nullopt;
    loss->bytesKept = std::min(loss->bytesKept, loaded.consumed);
    if (loss->framesKept != CaptureLoss::unknown)
        loss->framesKept = std::min(loss->framesKept, guard.run()->database->getShownFrameCount());
    guard.run()->setCaptureLoss(*loss);
    return loss;
}

void reportCutCapture(const std::filesystem::path& path, const LoadedFile& loaded, const CaptureLoss& loss)
{
    std::string text = "writing this capture failed while its run received it";
    if (loss.framesKept != CaptureLoss::unknown)
        text += ": it holds " + std::to_string(loss.framesKept) + " of the " + std::to_string(loss.framesReceived)
            + " frames received";
    logAbout(path, text + "; the last " + std::to_string(loss.bytesReceived - loss.bytesKept)
                 + " bytes received were not loaded");
    postTelemetryEventWithText(loaded.run, "telemetryFileCut", path.string());
}

}

int32_t loadTelemetryFile(const std::u16string& path, SimpleValueMap& metadata, TelemetryFileLoadHost& host,
                          RunList& runs)
{
    if (isOverMemoryLimit()) {
        postTelemetryEvent(noRun, "memoryLimitReached_OpenRefused");
        return noRun;
    }
    uint32_t index;
    {
        RunListGuard guard(true, runs);
        index = runs.addRun();
    }
    const std::filesystem::path filePath = toPathString(path);
    // Read through the descriptor the run keeps, so that the run's file is the file read, whatever its name does.
    const std::unique_ptr<HeldFileStream> opened = HeldFileStream::open(filePath, host);
    if (!opened) {
        closeRun(index, runs);
        return noRun;
    }
    std::istream& file = opened->stream();
    platform::HeldFile& held = opened->held();
    if (!startsWithSignature(file)) {
        reportUnparsable(filePath, "the file does not start with the telemetry signature");
        closeRun(index, runs);
        return noRun;
    }
    readFileMetaData(file, metadata);
    const std::unique_ptr<panels::IProgressMonitor> monitor = createOpeningMonitor(host, filePath);
    LoadedFile loaded;
    try {
        loaded = decodeFileReportingFailures(file, filePath, held, index, metadata, *monitor, runs);
    } catch (...) {
        closeRun(index, runs);
        throw;
    }
    opened->close();
    if (loaded.run == noRun) {
        closeRun(index, runs);
        return noRun;
    }
    const std::optional<CaptureLoss> loss = noteKnownLoss(filePath, loaded, runs);
    if (!monitor->isCanceled()) {
        const std::unique_ptr<panels::IProgressMonitor> announcing = monitor->createSubMonitor(0.5);
        host.notifyScriptNewRun(loaded.run, *announcing);
    }
    if (monitor->isCanceled()) {
        closeRun(index, runs);
        return noRun;
    }
    if (loss)
        reportCutCapture(filePath, loaded, *loss);
    else if (loaded.incompleteBytes != 0)
        reportIncompleteTail(filePath, loaded);
    return loaded.run;
}

}
