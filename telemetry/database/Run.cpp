// Run and its capture file.
#include "telemetry/database/Run.h"

#include "telemetry/capture/Folders.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/TimeStampedName.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/debugoutput/DebugOutput.h"
#include "platform/fileops/FileErrors.h"
#include "platform/fileops/ReplacedFile.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace telemetry {

namespace {

constexpr int sharingAttempts = 21;
constexpr int captureNameAttempts = 100;
// A staging name keeps this much of the target's name, so that it stays within the system's limit for a name.
constexpr std::size_t stagingNameKept = 200;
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

// Equal text, with "/" and "\" taken as the same character and letter case significant.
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

Run::Run(uint32_t id, platform::FileOperations& files)
    : database(std::make_unique<TelemetryDataBase>(static_cast<int32_t>(id))), id_(id), files_(files)
{
}

Run::~Run() = default;

void Run::openCaptureFile(std::shared_ptr<ITelemetryInputStream> source, std::string_view extension)
{
    fileState_ = temporaryFile;
    inputStream_ = std::move(source);
    bytesWritten_ = 0;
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
    reportRunFailure(id_, failure, captureFailureKey);
}

void Run::write(const void* bytes, std::size_t count)
{
    if (!captureStream_)
        return;
    const std::error_code error = captureStream_->write(bytes, count);
    if (!error) {
        bytesWritten_ += count;
        return;
    }
    // Later writes could succeed and leave a gap; the file keeps the bytes written so far.
    reportCaptureFailure("cannot write the capture file " + path_.string() + ": " + error.message());
    captureStream_.reset();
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
    if (fileState_ == temporaryFile)
        do_remove(path_);
    claim_.release();
}

bool Run::isCurrentFile(const fs::path& target)
{
    if (sameSpelling(target.string(), path_.string()))
        return true;
    std::error_code error;
    return fs::equivalent(target, path_, error);
}

// A free name in the target's folder, hidden and after the target's name, where a save is written before it is
// renamed over the target.
fs::path Run::stagingPathBeside(const fs::path& target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    const std::string stem = "." + target.filename().string().substr(0, stagingNameKept) + ".";
    for (int attempt = 0; attempt < captureNameAttempts; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 8; ++i)
            name += letters[pick(device)];
        const fs::path staged = target.parent_path() / name;
        std::error_code error;
        if (!files_.exists(staged, error) && !error)
            return staged;
    }
    throw fs::filesystem_error("Run::save finds no free name beside the target", target,
                               std::make_error_code(std::errc::file_exists));
}

// The run's file replaces the file the target names, links followed, so that a link stays a link and its file gets
// the bytes.
bool Run::save(const fs::path& target)
{
    if (fileState_ == noFile)
        return false;
    if (isCurrentFile(target)) {
        if (!captureStream_)
            fileState_ = userFile;
        return true;
    }
    std::error_code error;
    const platform::ReplacedFile replaced = platform::replacedFileOf(target, error);
    if (error)
        fail("Run::save cannot replace the target", path_, target, error);
    const bool moving = fileState_ == temporaryFile && !captureStream_;
    if (!replaceBeside(replaced, moving))
        overwriteInPlace(replaced.file, moving);
    if (moving)
        fileState_ = userFile;
    else if (fileState_ == temporaryFile)
        return true;  // still capturing: the run keeps writing its temporary file
    path_ = target;
    return true;
}

// The run's file is copied (moved, for a finished capture) into a new file beside the replaced one, which takes its
// mode and then replaces it in one step: a save that fails part way, a full disk say, leaves the target as it was
// and no piece of the new file behind. False when the folder takes no new file, which leaves nothing but rewriting
// the target in place.
bool Run::replaceBeside(const platform::ReplacedFile& replaced, bool moving)
{
    const fs::path staged = stagingPathBeside(replaced.file);
    std::error_code error;
    if (moving)
        files_.rename(path_, staged, error);
    else
        files_.copy(path_, staged, error);
    if (error) {
        discardStaged(staged);
        if (platform::rewritesInPlace(replaced, error))
            return false;
        fail(moving ? "Run::save cannot move the capture" : "Run::save cannot copy the file", path_, staged, error);
    }
    if (replaced.permissions)
        files_.setPermissions(staged, *replaced.permissions, error);
    if (!error)
        files_.rename(staged, replaced.file, error);
    if (error) {
        takeBackStaged(staged, moving);
        fail("Run::save cannot replace the target", staged, replaced.file, error);
    }
    return true;
}

// The run's bytes written over the target's; a moved capture's temporary file then goes.
void Run::overwriteInPlace(const fs::path& file, bool moving)
{
    std::error_code error;
    files_.overwrite(path_, file, error);
    if (error)
        fail("Run::save cannot rewrite the target in place", path_, file, error);
    if (moving) {
        std::error_code ignored;  // a temporary file left behind loses nothing
        files_.remove(path_, ignored);
    }
}

void Run::discardStaged(const fs::path& staged)
{
    std::error_code ignored;
    files_.remove(staged, ignored);
}

// After a failed replacement a moved capture goes back where it was; should that fail too, the run keeps it where
// it now is, so that nothing is lost.
void Run::takeBackStaged(const fs::path& staged, bool moved)
{
    if (!moved)
        return discardStaged(staged);
    std::error_code error;
    files_.rename(staged, path_, error);
    if (error)
        path_ = staged;
}

void Run::setOpenedFilePath(const fs::path& file)
{
    fileState_ = userFile;
    path_ = file;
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
