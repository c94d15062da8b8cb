// Keeping what earlier runs of the program left in the live-capture folder.
#pragma once

#include "telemetry/database/RunList.h"

namespace telemetry {

// Recovers each capture in the live-capture folder that no process claims any more (left by a run of the program that
// ended without saving it: a crash, a kill) and that holds a frame (CaptureFrames.h); a claimed one, or an empty one
// that may be about to be claimed, stays; one without a frame is removed. One that cannot be recovered is set aside
// (CapturesNotKept.h), whole. The captures of the open runs stay, known by their names whether or not their claims
// could be taken. The record of a capture's cut (CaptureLossRecord.h) goes with its capture, and is removed once that
// is gone. Anything else than a regular file, but the folder of those set aside, is removed.
void recoverStaleCaptureFiles(RunList& runs = processRunList());

// The same on a thread of its own, over what the folder holds when it is called (captures made later are not its
// business), so that a long copy to the data folder holds nobody up; waits first for the sweep before it.
void startStaleCaptureSweep(RunList& runs = processRunList());
// True from a start of the sweep until it has done.
bool staleCaptureSweepRunning();
// Waits for the sweep started last to end (at once when none runs).
void finishStaleCaptureSweep();

}
