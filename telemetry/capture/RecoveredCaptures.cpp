// Recovered captures: the waiting list as a hidden folder inside the folder of recovered captures.
#include "telemetry/capture/RecoveredCaptures.h"

#include "telemetry/capture/CaptureFrames.h"
#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/Folders.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/fileops/FileMoves.h"
#include "platform/fileops/WholeCopy.h"
#include "platform/folders/UserFolders.h"
#include "platform/unicode/Utf16.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace telemetry {

namespace {

constexpr int nameAttempts = 100;
constexpr const char* untoldFolderName = ".untold";
// How long an end without asking waits for the live captures to take in what their connections had received.
constexpr std::chrono::seconds captureEndBound(10);
constexpr std::chrono::milliseconds captureEndPoll(10);
// How long it waits for the checks of the saved sessions' files, begun together: a stalled disk gets no longer.
constexpr std::chrono::seconds savedFileCheckBound(2);

// "NAME.EXT", then "NAME (2).EXT", "NAME (3).EXT"...
fs::path numberedName(const fs::path& name, int number)
{
    if (number == 1)
        return name;
    return name.stem().string() + " (" + std::to_string(number) + ")" + name.extension().string();
}

// The name with each byte that is not UTF-8 made U+FFFD, as the scripts show it and open it.
fs::path textName(const fs::path& name)
{
    return platform::utf16ToUtf8(platform::utf8ToUtf16(name.string()));
}

fs::path untoldFolder()
{
    fs::path folder = getRecoveredCapturesDirectory() / untoldFolderName;
    platform::ensurePrivateFolder(folder);
    return folder;
}

// The regular files of the folder that are not hidden (a copy on its way in), in name order; none when it does not
// exist.
std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->is_regular_file(error) && !entry->is_symlink(error) && entry->path().filename().c_str()[0] != '.')
            files.push_back(entry->path());
    std::sort(files.begin(), files.end());
    return files;
}

// Whether the run's connection still delivers to its unsaved capture, written or cut by a failed write.
bool stillCaptured(const Run& run)
{
    return run.fileState() == Run::temporaryFile && run.inputStream();
}

// Stops the source of each unsaved capture still being taken; their runs.
std::vector<std::uint32_t> stopLiveCaptures(RunList& runs)
{
    std::vector<std::uint32_t> live;
    RunListGuard guard(false, runs);
    for (const std::uint32_t id : runs.openIds()) {
        Run* run = runs.getRun(id, true);
        if (!run)
            continue;
        if (stillCaptured(*run)) {
            run->stop();
            live.push_back(id);
        }
        run->unlock(true);
    }
    return live;
}

bool stillTaken(RunList& runs, std::uint32_t id)
{
    RunGuard guard(id, false, runs);
    return guard.run() && stillCaptured(*guard.run());
}

// A stopped connection ends as when its runtime disconnects: what it had received is written and decoded, and the
// capture closed after its last whole value; a cut capture's run counts all it received. Waits for that within the
// bound, holding no lock meanwhile.
void waitForCapturesToEnd(RunList& runs, std::vector<std::uint32_t> live)
{
    const auto deadline = std::chrono::steady_clock::now() + captureEndBound;
    for (;;) {
        live.erase(std::remove_if(live.begin(), live.end(), [&](std::uint32_t id) { return !stillTaken(runs, id); }),
                   live.end());
        if (live.empty() || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(captureEndPoll);
    }
}

// A capture cut by a failed write is kept with the record of what it lacks, so that the next start tells it: written
// where the run took room for it as the capture started, and moved with the capture; written beside the kept capture
// only when that room could not be taken or written.
void recordLoss(const Run& run, const fs::path& kept)
{
    const std::optional<CaptureLoss> loss = run.captureLoss();
    if (!loss)
        return;
    if (const std::error_code error = writeCaptureLossRecord(kept, *loss))
        platform::WriteConsoleLogLine("The cut capture " + kept.string() + " is kept without the record of its cut: "
                                      + error.message());
}

// A capture that did not end in time keeps every byte written: a value its decoder still waited for is whole in the
// file, and the loader tells a cut tail.
void keepCapture(Run& run)
{
    const fs::path left = run.path();
    try {
        run.stop();
        run.closeCaptureFile(Run::keepWrittenTail);
        const bool recorded = run.recordCaptureLoss();
        const fs::path kept = recoverCapture(left);
        if (!recorded)
            recordLoss(run, kept);
        run.setOpenedFilePath(kept);
    } catch (const std::exception& failure) {
        platform::WriteConsoleLogLine(std::string("Capture left in the live-capture folder: ") + failure.what());
        run.setOpenedFilePath(left);
    }
}

// A session opened or saved, and the check of its file begun as the end came.
struct SavedSession {
    std::uint32_t id;
    platform::SavedFileCheck::Clock::time_point asked;
};

// Begins a check of the file of each session that holds the bytes of a file it opened or saved.
std::vector<SavedSession> askSavedFiles(RunList& runs)
{
    std::vector<SavedSession> saved;
    RunListGuard guard(false, runs);
    for (const std::uint32_t id : runs.openIds()) {
        Run* run = runs.getRun(id, false);
        if (!run)
            continue;
        if (run->fileState() == Run::userFile && run->heldFile().held())
            saved.push_back({id, run->fileCheck().ask(run->path())});
        run->unlock(false);
    }
    return saved;
}

// Whether the session's file is gone from its name, by the check begun as the end came or, when that does not come in
// time, by the last answer: what the window showed.
bool lostItsFile(Run& run, const SavedSession& saved, platform::SavedFileCheck::Clock::time_point deadline)
{
    platform::SavedFileCheck& check = run.fileCheck();
    return !check.answerSince(saved.asked, deadline).value_or(check.last(run.path()).isThere);
}

// The file's name in the folder, else the name with " (2)", " (3)"... before its extension: the copy's there.
fs::path copyToFreeName(int file, const fs::path& folder, const fs::path& name)
{
    std::error_code error;
    for (int number = 1; number <= nameAttempts; ++number) {
        const fs::path target = folder / numberedName(name, number);
        if (platform::copyWhole(file, target, error))
            return target;
        if (error)
            throw fs::filesystem_error("cannot keep the session's bytes", target, error);
    }
    throw fs::filesystem_error("no free name for the session's bytes", folder,
                               std::make_error_code(std::errc::file_exists));
}

// A session whose file another save replaced, or a program removed or renamed, holds its bytes only in the file it
// keeps open: they are copied whole among the recovered captures not yet told, under the file's name.
void keepSavedBytes(const Run& run)
{
    try {
        const fs::path kept
            = copyToFreeName(run.heldFile().descriptor(), untoldFolder(), textName(run.path().filename()));
        platform::WriteConsoleLogLine("Session kept: " + run.path().string() + " no longer held its bytes; kept as "
                                      + kept.string());
    } catch (const std::exception& failure) {
        platform::WriteConsoleLogLine(std::string("Session not kept: ") + failure.what());
    }
}

void keepSavedSessions(RunList& runs, const std::vector<SavedSession>& saved)
{
    const auto deadline = platform::SavedFileCheck::Clock::now() + savedFileCheckBound;
    for (const SavedSession& session : saved) {
        RunGuard guard(session.id, false, runs);
        if (guard.run() && lostItsFile(*guard.run(), session, deadline))
            keepSavedBytes(*guard.run());
    }
}

}

fs::path moveToFreeName(const fs::path& file, const fs::path& folder)
{
    std::error_code error;
    const fs::path name = textName(file.filename());
    const std::optional<CaptureLoss> loss = readCaptureLossRecord(file);
    for (int number = 1; number <= nameAttempts; ++number) {
        const fs::path target = folder / numberedName(name, number);
        if (platform::moveWithoutReplacing(file, target, error)) {
            moveCaptureLossRecord(file, target, loss);
            return target;
        }
        if (error)
            throw fs::filesystem_error("cannot keep the capture", file, target, error);
    }
    throw fs::filesystem_error("no free name for the capture", file, folder,
                               std::make_error_code(std::errc::file_exists));
}

fs::path recoverCapture(const fs::path& file)
{
    const fs::path kept = moveToFreeName(file, untoldFolder());
    platform::WriteConsoleLogLine("Capture recovered: " + file.string() + " kept as " + kept.string());
    return kept;
}

std::vector<fs::path> takeUntoldRecoveredCaptures()
{
    std::vector<fs::path> told;
    const fs::path folder = recoveredCapturesPath();
    if (folder.empty())
        return told;
    for (const fs::path& file : filesIn(folder / untoldFolderName)) {
        if (removedAsNotWorthKeeping(file))
            continue;
        try {
            told.push_back(moveToFreeName(file, getRecoveredCapturesDirectory()));
        } catch (const std::exception& failure) {
            platform::WriteConsoleLogLine(std::string("Recovered capture not told: ") + failure.what());
        }
    }
    return told;
}

void keepUnsavedCaptures(RunList& runs)
{
    waitForCapturesToEnd(runs, stopLiveCaptures(runs));
    const std::vector<SavedSession> saved = askSavedFiles(runs);
    {
        RunListGuard guard(true, runs);
        for (const std::uint32_t id : runs.openIds()) {
            Run* run = runs.getRun(id, true);
            if (!run)
                continue;
            if (run->fileState() == Run::temporaryFile)
                keepCapture(*run);
            run->unlock(true);
        }
    }
    keepSavedSessions(runs, saved);
}

}
