// One capture run: its database, the builder feeding it, its capture or user file and its live source.
#pragma once

#include "telemetry/database/CaptureLoss.h"
#include "telemetry/database/ReaderWriterLock.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryInputStream.h"

#include "telemetry/capture/SimpleValueMap.h"

#include "platform/fileops/FileClaim.h"
#include "platform/fileops/FileOperations.h"
#include "platform/fileops/HeldFile.h"
#include "platform/fileops/ReplacedFile.h"
#include "platform/fileops/ReservedFile.h"
#include "platform/fileops/SavedFileCheck.h"
#include "platform/fileops/StreamChecksum.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace telemetry {

class TelemetryDataBaseBuilder;
struct SavedTelemetryFile;

// A save refused because the run's file was written into after the run took it: what it holds is no longer the run's.
class RunFileChanged : public std::runtime_error {
public:
    explicit RunFileChanged(const std::filesystem::path& file)
        : std::runtime_error("the file " + file.string() + " was written into after the run took it"), file_(file)
    {
    }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

class Run {
public:
    using ITelemetryInputStream = telemetry::ITelemetryInputStream;

    enum FileState : int32_t {
        noFile = 0,
        temporaryFile = 1,  // a live capture written by this run
        userFile = 2,       // a file the user opened, or the capture once saved by renaming
    };

    explicit Run(uint32_t id, platform::FileOperations& files = platform::systemFileOperations());
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // What closing a capture file does with bytes after the last complete object.
    enum CaptureTail { cutUnparsedTail, keepWrittenTail };

    // Attaches the live source and starts a capture file named "Telemetry <stamp><extension>" in
    // the live-capture folder, claimed by this process until the run closes, with the room of the record of a cut
    // beside it (CaptureLossRecord.h). A file that cannot be created is reported through the event pump and the
    // console log; the run then has no file. A claim that cannot be taken is reported the same way; the capture goes
    // on. A room that cannot be taken is logged; a cut is then recorded only when its capture is kept, if the disk
    // has room for it then.
    void openCaptureFile(std::shared_ptr<ITelemetryInputStream> source, std::string_view extension);
    // Appends to the capture file, if any; counts the bytes as received in any case. A failed write is reported once
    // and ends the capture: it answers how many of these bytes the file kept, so that the feeding code decodes them
    // first and then calls noteCaptureKept. None otherwise.
    std::optional<std::size_t> write(const void* bytes, std::size_t count);
    // At a cut, once the bytes the file kept are decoded (parsedLength): notes the whole values and the frames in it.
    void noteCaptureKept();
    // Writes what the cut capture lacks of what the run has received and decoded so far (captureLoss) over the room
    // of its record, in place, so that an end however sudden leaves the record true beside the capture; the feeding
    // code calls it after each piece. False when the capture is not cut, has no such room or the write failed.
    bool recordCaptureLoss();
    // Detaches the source and closes the capture file, by default cutting it after the last complete object.
    void closeCaptureFile(CaptureTail tail = cutUnparsedTail);
    // Called by RunList::closeRun only: frees the database, stops the source, removes a capture and its record.
    void close();
    // Saves the run's file under `name` (StagedReplacement.h's way): the file it names, links followed, is replaced
    // through a synced new file beside it that takes its mode, or rewritten in place where its folder takes no new
    // file. The bytes come from the file the run holds open, whatever has become of its name since. With `records`
    // the file is a telemetry stream saved whole (SavedTelemetryFile.h): its whole values, then one metadata block
    // with its own records and these; without, its first savedLength bytes are copied as they are. Gives the length
    // of the stream in the saved file; none when the run has no file or its capture is cut, which would save a part
    // of the run as if whole. A finished capture is moved rather than copied, once what the save adds is written into
    // it; where that cannot be done (its folder full) it is copied, then removed. A save that would leave the run's
    // own file as it is writes nothing.
    // Throws RunFileChanged when something wrote into the run's file since the run took it, and
    // std::filesystem::filesystem_error when a step fails: the run and the target unchanged, with two exceptions: a
    // target replaced when only the folder's sync failed (a finished capture moved is then the target), and a target
    // rewritten in place that failed after its room was reserved (not for want of room: a read or device error),
    // which then holds the new bytes up to the failure and its own after them.
    std::optional<uint64_t> save(const std::filesystem::path& name, const SimpleValueMap* records = nullptr);
    // The run's file is `file`, a user file from now on, held open; a capture's record, moved with it or left, is
    // let go.
    void setOpenedFilePath(const std::filesystem::path& file);
    // The same for the file the run was loaded from, with the checksum of its bytes when the load read them all.
    void setOpenedFile(const std::filesystem::path& file, platform::HeldFile held,
                       std::optional<std::uint64_t> checksum = std::nullopt);
    // A run read from a file that is not its own to save (one of a trace's threads): the file under its name, as it
    // was when read.
    void noteReadFrom(const std::filesystem::path& name, const platform::FileIdentity& file);
    // Whether a name leads to the file this run was opened from or last saved to, as the run left it or with the same
    // bytes (touched, written again alike, put back under the name): SavedFileCheck.h's answers. Callable without the
    // run's lock.
    platform::SavedFileCheck& fileCheck() { return fileCheck_; }
    // The file the run opened or saved, held open: its bytes, whatever became of its name.
    const platform::HeldFile& heldFile() const { return held_; }
    void stop();
    bool isActive() const;

    void lock(bool exclusive);
    void unlock(bool exclusive);

    bool isOpen() const { return open_.load(std::memory_order_acquire); }
    uint32_t id() const { return id_; }
    FileState fileState() const { return fileState_; }
    const std::filesystem::path& path() const { return path_; }
    bool hasCaptureStream() const { return captureStream_ != nullptr; }
    uint64_t bytesWritten() const { return bytesWritten_; }
    // The bytes of the run's file that a save keeps: those of the whole values decoded (parsedLength), so that a file
    // ending inside a value, as a crash or a full disk leaves a capture, is saved without its torn end; 0 while not
    // known (nothing decoded, or a load stopped before the file's end): a telemetry stream's save then finds where its
    // whole values end, a plain copy keeps the whole file.
    uint64_t savedLength() const { return loadStopped_ ? 0 : parsedLength; }
    // The load of the run's file stopped before its end (the memory limit): what follows parsedLength is not known.
    void noteLoadStopped() { loadStopped_ = true; }
    // Whether the capture file lacks part of what the run received: it could not be created or a write failed. The
    // run keeps all of it in memory, but its file can no longer be saved.
    bool captureCut() const { return captureCut_; }
    // What the run's file lacks of the stream its runtime sent: for a capture cut by a failed write, what it kept of
    // what the run has received so far; for a file opened with the record of such a cut, the record's. None for a
    // file that lacks nothing known.
    std::optional<CaptureLoss> captureLoss() const;
    void setCaptureLoss(const CaptureLoss& loss) { openedLoss_ = loss; }
    const std::shared_ptr<ITelemetryInputStream>& inputStream() const { return inputStream_; }

    std::unique_ptr<TelemetryDataBase> database;  // null once the run is closed
    TelemetryDataBaseBuilder* builder = nullptr;   // set by the code feeding the run, not owned
    uint64_t parsedLength = 0;                     // capture bytes the stream reader consumed

private:
    std::unique_ptr<platform::OutputFile> createCaptureFile(std::string_view extension, std::error_code& error);
    void reportCaptureFailure(const std::string& failure);
    std::size_t bytesKeptOfFailedWrite(std::size_t count);
    void claimCaptureFile();
    void reserveLossRecord();
    void dropLossRecord(const std::filesystem::path& capture);
    void closeCaptureStream();
    void do_resize_file(const std::filesystem::path& file, uint64_t size);
    void do_remove(const std::filesystem::path& file);
    void followMovedCapture(const std::filesystem::path& now, const std::filesystem::path& replacedFile,
                            const std::filesystem::path& target);
    struct SavePlan;
    SavePlan planSave(const platform::HeldFile& source, const platform::ReplacedFile& replaced,
                      const SimpleValueMap* records) const;
    void replaceTarget(platform::HeldFile& source, const platform::ReplacedFile& replaced, const SavePlan& plan,
                       const std::filesystem::path& name, const std::filesystem::path& target);
    bool completedInPlace(platform::HeldFile& source, const SavedTelemetryFile& saved);
    void dropCopiedCapture(bool ownFile);
    std::optional<std::uint64_t> savedChecksum(const platform::HeldFile& made, const SavePlan& plan, bool moved) const;
    void takeSavedFile(platform::HeldFile made, const std::filesystem::path& name, const std::filesystem::path& target,
                       std::optional<std::uint64_t> checksum);

    uint32_t id_;
    platform::FileOperations& files_;
    FileState fileState_ = noFile;
    std::filesystem::path path_;
    std::unique_ptr<platform::OutputFile> captureStream_;
    platform::HeldFile held_;  // the file opened or saved: the bytes a save copies, wherever its name went
    platform::SavedFileCheck fileCheck_;  // whether the name it was opened from or saved to still leads there
    platform::StreamChecksum written_{true};  // of the capture's bytes as written, by pieces
    platform::FileClaim claim_;  // tells the sweeps of other starts that the capture is in use
    platform::ReservedFile lossRecord_;  // the room of the record of a cut, beside the capture
    std::shared_ptr<ITelemetryInputStream> inputStream_;
    uint64_t bytesWritten_ = 0;
    bool captureCut_ = false;
    uint64_t bytesReceived_ = 0;
    CaptureLoss cut_;  // where a failed write cut the capture
    std::optional<CaptureLoss> openedLoss_;
    bool loadStopped_ = false;
    std::atomic<bool> open_{true};
    ReaderWriterLock mutex_;
};

}
