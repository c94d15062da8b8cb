// Run and its capture file.
#include "telemetry/database/Run.h"

#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/SavedTelemetryFile.h"
#include "telemetry/capture/TimeStampedName.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/debugoutput/DebugOutput.h"
#include "platform/fileops/ChecksummedOutput.h"
#include "platform/fileops/FileErrors.h"
#include "platform/fileops/ReplacedFile.h"
#include "platform/fileops/StagedReplacement.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace fs = std::filesystem;

namespace telemetry {

namespace {

constexpr int sharingAttempts = 21;
constexpr int captureNameAttempts = 100;
constexpr std::chrono::milliseconds sharingRetryDelay(100);

const char* const captureFailureKey
    = "$$$/tavrel/app/Telemetry/CaptureFileFailed=The capture file could not be written; this run cannot be saved.";
const char* const claimFailureKey
    = "$$$/tavrel/app/Telemetry/CaptureClaimFailed=The capture file of this run could not be marked as in use; "
      "a Pelisca started meanwhile may take it for a recovered session.";

// Once to the console log and once to the user.
void reportRunFailure(uint32_t run, const std::string& failure, const char* textKey)
{
    platform::WriteConsoleLogLine("Run " + std::to_string(run) + ": " + failure);
    postErrorText(static_cast<int32_t>(run), textKey);
}

// Runs `operation` until it succeeds; a file in use by another process is retried 20 times.
template <typename Operation>
void retryWhileInUse(const char* who, const fs::path& file, Operation operation)
{
    for (int attempt = 1;; ++attempt) {
        std::error_code error;
        operation(error);
        if (!error)
            return;
        if (!platform::isFileInUse(error) || attempt == sharingAttempts)
            throw fs::filesystem_error(who, file, error);
        platform::writeDebugOutputLine(std::string(who) + " got the following error, will retry...");
        platform::writeDebugOutputLine(error.message());
        std::this_thread::sleep_for(sharingRetryDelay);
    }
}

// Equal text, with "/" and "\\" taken as the same character and letter case significant: the run's own file, however
// it is spelled.
bool sameSpelling(const std::string& a, const std::string& b)
{
    const auto slash = [](char c) { return c == '\\' ? '/' : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return slash(x) == slash(y); });
}

[[noreturn]] void fail(const char* what, const fs::path& from, const fs::path& to, const std::error_code& error)
{
    throw fs::filesystem_error(what, from, to, error);
}

}

// A check that finds the run's file gone from its name, or back, tells the scripts, whose windows show it.
Run::Run(uint32_t id, platform::FileOperations& files)
    : database(std::make_unique<TelemetryDataBase>(static_cast<int32_t>(id))),
      id_(id),
      files_(files),
      fileCheck_([id](bool) { postTelemetryEvent(static_cast<int32_t>(id), "savedFileAnswer"); })
{
}

Run::~Run() = default;

void Run::openCaptureFile(std::shared_ptr<ITelemetryInputStream> source, std::string_view extension)
{
    fileState_ = temporaryFile;
    inputStream_ = std::move(source);
    bytesWritten_ = 0;
    written_ = platform::StreamChecksum(true);
    captureStream_.reset();
    std::string failure;
    try {
        std::error_code error;
        captureStream_ = createCaptureFile(extension, error);
        if (!captureStream_)
            failure = "cannot create the capture file " + path_.string() + ": " + error.message();
    } catch (const std::exception& error) {
        failure = std::string("cannot create the capture file: ") + error.what();
    }
    if (!captureStream_) {
        reportCaptureFailure(failure);
        fileState_ = noFile;  // nothing of ours lies at that path: never save or remove it
        path_.clear();
        return;
    }
    claimCaptureFile();
    reserveLossRecord();
}

// Without the claim the sweeps of other starts of the program would take the capture for one left behind; this
// process's own sweeps know it by its name.
void Run::claimCaptureFile()
{
    std::error_code error;
    claim_ = platform::FileClaim::wait(path_, error);
    if (!claim_.held())
        reportRunFailure(id_, "cannot claim the capture file " + path_.string() + ": " + error.message(),
                         claimFailureKey);
}

// Taken as the capture starts, while the disk has room: a write fails for want of it only later.
void Run::reserveLossRecord()
{
    std::error_code error;
    lossRecord_ = reserveCaptureLossRecord(path_, error);
    if (!lossRecord_.held())
        platform::WriteConsoleLogLine("Run " + std::to_string(id_) + ": no room taken for the record of a cut beside "
                                      + path_.string() + ": " + error.message());
}

// The room of the record of a capture that goes, or goes whole, is removed.
void Run::dropLossRecord(const fs::path& capture)
{
    if (!lossRecord_.held())
        return;
    lossRecord_.release();
    removeCaptureLossRecord(capture);
}

// Runs that start together can stamp the same name: a name that exists is tried again with a number.
std::unique_ptr<platform::OutputFile> Run::createCaptureFile(std::string_view extension, std::error_code& error)
{
    const fs::path folder = getTempDataDirectory();
    for (int attempt = 1;; ++attempt) {
        const std::string suffix = attempt == 1 ? std::string(extension)
                                                : " (" + std::to_string(attempt) + ")" + std::string(extension);
        path_ = folder / makeTimeStampedName("Telemetry", suffix);
        std::unique_ptr<platform::OutputFile> file = files_.createExclusive(path_, error);
        if (file || error != std::errc::file_exists || attempt == captureNameAttempts)
            return file;
    }
}

void Run::reportCaptureFailure(const std::string& failure)
{
    captureCut_ = true;
    reportRunFailure(id_, failure, captureFailureKey);
}

std::optional<std::size_t> Run::write(const void* bytes, std::size_t count)
{
    bytesReceived_ += count;
    if (!captureStream_)
        return std::nullopt;
    const std::error_code error = captureStream_->write(bytes, count);
    if (!error) {
        bytesWritten_ += count;
        written_.add(bytes, count);
        return std::nullopt;
    }
    // Later writes could succeed and leave a gap; the file keeps the bytes written so far.
    const std::size_t kept = bytesKeptOfFailedWrite(count);
    reportCaptureFailure("cannot write the capture file " + path_.string() + ": " + error.message());
    captureStream_.reset();
    return kept;
}

// A failed write may have written a part of its bytes: the file's length tells how many.
std::size_t Run::bytesKeptOfFailedWrite(std::size_t count)
{
    std::error_code error;
    const std::uintmax_t length = fs::file_size(path_, error);
    const uint64_t part = error || length < bytesWritten_ ? 0 : std::min<uint64_t>(length - bytesWritten_, count);
    cut_.fileBytes = cut_.bytesKept = bytesWritten_ + part;
    return std::size_t(part);
}

void Run::noteCaptureKept()
{
    cut_.bytesKept = std::min(parsedLength, cut_.fileBytes);
    if (database)
        cut_.framesKept = database->getShownFrameCount();
}

bool Run::recordCaptureLoss()
{
    const std::optional<CaptureLoss> loss = captureLoss();
    return loss && lossRecord_.held() && !rewriteCaptureLossRecord(lossRecord_, *loss);
}

std::optional<CaptureLoss> Run::captureLoss() const
{
    if (openedLoss_ || !captureCut_)
        return openedLoss_;
    CaptureLoss loss = cut_;
    loss.bytesReceived = bytesReceived_;
    if (loss.framesKept != CaptureLoss::unknown && database)
        loss.framesReceived = database->getShownFrameCount();
    return loss;
}

void Run::closeCaptureStream()
{
    if (captureStream_)
        captureStream_->close();
    captureStream_.reset();
}

void Run::closeCaptureFile(CaptureTail tail)
{
    inputStream_.reset();
    if (!captureStream_)
        return;
    closeCaptureStream();
    if (tail == cutUnparsedTail && parsedLength != 0 && parsedLength < bytesWritten_)
        do_resize_file(path_, parsedLength);
}

void Run::close()
{
    open_.store(false, std::memory_order_release);
    database.reset();
    if (inputStream_)
        inputStream_->stop(this);
    inputStream_.reset();  // nothing reaches a closed run; let the source go
    closeCaptureStream();
    held_ = platform::HeldFile();
    if (fileState_ == temporaryFile) {
        do_remove(path_);
        dropLossRecord(path_);
    }
    claim_.release();
}

struct Run::SavePlan {
    SavedTelemetryFile saved;
    uint64_t fileLength = 0;
    bool ownFile = false;  // the target is the run's file itself
    bool moving = false;   // a finished capture goes there as it is, once made what the save writes
};

Run::SavePlan Run::planSave(const platform::HeldFile& source, const platform::ReplacedFile& replaced,
                            const SimpleValueMap* records) const
{
    SavePlan plan;
    const std::optional<platform::FileIdentity> now = source.current();
    plan.fileLength = now ? now->length : 0;
    if (records)
        plan.saved = planTelemetryFileSave(source.descriptor(), plan.fileLength, savedLength(), *records);
    else
        plan.saved = plainSave(savedLength() != 0 ? std::min(savedLength(), plan.fileLength) : plan.fileLength);
    const std::optional<platform::FileIdentity> target = platform::FileIdentity::ofName(replaced.file);
    plan.ownFile = now && target && target->sameFile(*now);
    plan.moving = fileState_ == temporaryFile && !captureStream_ && plan.saved.dataLength == plan.fileLength;
    return plan;
}

// The run's file replaces the file the target names, links followed, so that a link stays a link and its file gets
// the bytes. They are read from the file the run holds: a name that now leads elsewhere, or nowhere, changes nothing.
std::optional<uint64_t> Run::save(const fs::path& name, const SimpleValueMap* records)
{
    if (fileState_ == noFile || captureCut_)
        return std::nullopt;
    if (fileState_ == userFile && held_.held() && held_.changed())
        throw RunFileChanged(path_);
    const fs::path target = sameSpelling(name.string(), path_.string()) ? path_ : name;
    std::error_code error;
    const platform::ReplacedFile replaced = platform::replacedFileOf(target, error);
    if (error)
        fail("Run::save cannot replace the target", path_, target, error);
    // A capture of this run's own is read by its name, so that live runs take no descriptor more.
    platform::HeldFile opened;
    if (!held_.held() && !(opened = platform::HeldFile::open(path_, error)).held())
        fail("Run::save cannot read the run's file", path_, target, error);
    platform::HeldFile& source = held_.held() ? held_ : opened;
    const SavePlan plan = planSave(source, replaced, records);
    if (plan.ownFile && plan.saved.isWhole(plan.fileLength)) {
        if (fileState_ == temporaryFile && !captureStream_) {
            fileState_ = userFile;
            dropLossRecord(path_);
        }
        return plan.saved.dataLength;
    }
    replaceTarget(source, replaced, plan, name, target);
    return plan.saved.dataLength;
}

// A finished capture is first made what the save writes where it is, then moved; anything else is copied, and so is a
// finished capture that cannot be made so where it is (its folder full): it goes once its copy is in place. The
// checksum of the new file is taken from the bytes as they are written, or for a capture moved from those it was
// written with and the few pieces the save changed.
void Run::replaceTarget(platform::HeldFile& source, const platform::ReplacedFile& replaced, const SavePlan& plan,
                        const fs::path& name, const fs::path& target)
{
    const bool moving = plan.moving && completedInPlace(source, plan.saved);
    platform::NewContents contents
        = savedFileContents(source.descriptor(), moving ? plainSave(plan.saved.length()) : plan.saved);
    platform::StreamChecksum written;
    contents.write = [write = std::move(contents.write), &written](platform::OutputFile& out) {
        written = platform::StreamChecksum();
        platform::ChecksummedOutput counted(out, written);
        return write(counted);
    };
    platform::HeldFile made;
    contents.made = [&made](const fs::path& file) {
        std::error_code unread;
        made = platform::HeldFile::open(file, unread);
    };
    if (moving)
        contents.movable = path_;
    const fs::path captured = path_;
    const platform::Replacement replacement = platform::replaceWhole(files_, replaced, contents);
    if (moving)
        followMovedCapture(replacement.movableAt, replaced.file, target);
    if (moving && fileState_ == userFile)
        dropLossRecord(captured);
    if (replacement.error)
        fail(("Run::save " + replacement.step).c_str(), replacement.from, replacement.to, replacement.error);
    if (plan.moving && !moving)
        dropCopiedCapture(plan.ownFile);
    const std::optional<uint64_t> checksum
        = written.length() == contents.length ? std::optional(written.value()) : savedChecksum(made, plan, moving);
    takeSavedFile(std::move(made), name, target, checksum);
}

// A capture moved whole: its bytes as written, but for the header and the block the save wrote into it.
std::optional<uint64_t> Run::savedChecksum(const platform::HeldFile& made, const SavePlan& plan, bool moved) const
{
    if (!moved || !made.held())
        return std::nullopt;
    const SavedTelemetryFile& saved = plan.saved;
    return platform::checksumAfterChanges(written_, made.descriptor(), saved.length(),
                                          {{saved.headerPosition, saved.headerPosition + saved.header.size()},
                                           {saved.dataLength, saved.length()}});
}

// The block and the header the save adds, written into the finished capture; a failure leaves it as it was.
bool Run::completedInPlace(platform::HeldFile& source, const SavedTelemetryFile& saved)
{
    if (rewriteForSave(path_, saved))
        return false;
    source.noteCurrent();
    return true;
}

// A finished capture copied whole to its target goes as a moved one does, unless the copy took its place: the target
// is the run's file from now on. One that cannot be removed stays the run's, which removes it as it closes.
void Run::dropCopiedCapture(bool ownFile)
{
    std::error_code error;
    if (!ownFile)
        files_.remove(path_, error);
    if (error)
        return;
    dropLossRecord(path_);
    fileState_ = userFile;
}

// A live capture goes on in its temporary file; otherwise the saved file is the run's from now on. Should it not have
// opened, the run keeps reading the file it holds, whose stream is the saved file's.
void Run::takeSavedFile(platform::HeldFile made, const fs::path& name, const fs::path& target,
                        std::optional<uint64_t> checksum)
{
    if (checksum)
        made.noteChecksum(*checksum);
    fileCheck_.take(name, made.held() ? std::optional(made.snapshot()) : std::nullopt);
    if (captureStream_)
        return;
    if (made.held())
        held_ = std::move(made);
    if (fileState_ == userFile)
        path_ = target;
}

// A finished capture goes with its save once it has replaced the target's file, even when a later step failed; one
// that could not be put back stays the run's unsaved capture where it is, so that nothing is lost.
void Run::followMovedCapture(const fs::path& now, const fs::path& replacedFile, const fs::path& target)
{
    if (now.empty() || now == replacedFile) {
        fileState_ = userFile;
        path_ = target;
    } else {
        path_ = now;
    }
}

void Run::setOpenedFilePath(const fs::path& file)
{
    std::error_code unread;  // a save opens it again by its name
    setOpenedFile(file, platform::HeldFile::open(file, unread));
}

void Run::setOpenedFile(const fs::path& file, platform::HeldFile held, std::optional<uint64_t> checksum)
{
    fileState_ = userFile;
    path_ = file;
    lossRecord_.release();
    if (checksum)
        held.noteChecksum(*checksum);
    fileCheck_.take(file, held.held() ? std::optional(held.snapshot()) : std::nullopt);
    held_ = std::move(held);
}

void Run::noteReadFrom(const fs::path& name, const platform::FileIdentity& file)
{
    fileCheck_.take(name, platform::FileSnapshot{file, std::nullopt});
}

void Run::stop()
{
    if (inputStream_)
        inputStream_->stop(this);
}

bool Run::isActive() const
{
    return inputStream_ && inputStream_->isActive();
}

void Run::lock(bool exclusive)
{
    mutex_.lock(exclusive);
}

void Run::unlock(bool exclusive)
{
    mutex_.unlock(exclusive);
}

void Run::do_resize_file(const fs::path& file, uint64_t size)
{
    retryWhileInUse("Run::do_resize_file()", file, [&](std::error_code& error) { files_.resize(file, size, error); });
}

void Run::do_remove(const fs::path& file)
{
    retryWhileInUse("Run::do_remove()", file, [&](std::error_code& error) { files_.remove(file, error); });
}

}
