// Keeping what earlier runs of the program left in the live-capture folder.
#pragma once

#include "telemetry/database/RunList.h"

namespace telemetry {

// Recovers each capture in the live-capture folder that no process claims any more (left by a run of the program that
// ended without saving it: a crash, a kill) and that holds data; a claimed one, or an empty one that may be about to
// be claimed, stays, and so do the captures of the open runs, known by their names whether or not their claims could
// be taken. Anything else than a regular file is removed. Failures are logged and leave the file where it is. Takes
// the run list exclusively meanwhile, so that no run starts a capture during the sweep.
void recoverStaleCaptureFiles(RunList& runs = processRunList());

}
