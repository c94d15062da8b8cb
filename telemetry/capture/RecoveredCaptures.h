// Captures kept for the user when the program ended without saving them: moved out of the live-capture folder into
// the folder of recovered captures, and told to the user once.
#pragma once

#include "telemetry/database/RunList.h"

#include <filesystem>
#include <vector>

namespace telemetry {

// Moves the file into the folder under the first free form of its name made UTF-8 text (each byte that is not becomes
// U+FFFD): the name, else the name with " (2)", " (3)"... before its extension, the record of its cut with it
// (CaptureLossRecord.h). Throws the file-system error; the file then stays where it was.
std::filesystem::path moveToFreeName(const std::filesystem::path& file, const std::filesystem::path& folder);

// Moves the file among the recovered captures not yet told, under its own name or, when that is taken, the name with
// " (2)", " (3)"... before its extension, the record of its cut with it. Throws the file-system error; the file then
// stays where it was.
std::filesystem::path recoverCapture(const std::filesystem::path& file);

// The recovered captures not yet told that hold a frame (CaptureFrames.h), now moved among the told ones (each under a
// name free there, the record of its cut with it: CaptureLossRecord.h); their new paths in name order. The others are
// removed. One that cannot be moved is logged and waits for the next call.
std::vector<std::filesystem::path> takeUntoldRecoveredCaptures();

// For an end without asking: the capture of each open run that was never saved is recovered; the run keeps it as its
// file, so that closing the run leaves it. A live capture's source is stopped first and given a few seconds to write
// and decode what it had received, so that the capture ends after its last whole value; one that takes longer keeps
// every byte written. A capture cut by a failed write is waited for too, so that its run counts all it received, and
// is kept with the record of what it lacks, written in the room its run took for it. One that cannot be moved is
// logged and left in the live-capture folder, where the next start finds it. A run opened or saved whose file is no
// longer under its name (another save replaced it, a program removed or renamed it), as a check begun now finds
// within two seconds or, failing that, as the last check found, has the bytes it holds copied whole among the
// recovered captures under the file's name. Takes the run list's lock: not for a caller that holds it.
void keepUnsavedCaptures(RunList& runs = processRunList());

}
