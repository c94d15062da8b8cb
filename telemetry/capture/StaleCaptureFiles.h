// Keeping what earlier runs of the program left in the live-capture folder.
#pragma once

namespace telemetry {

// Recovers each capture in the live-capture folder that no process claims any more (left by a run of the program that
// ended without saving it: a crash, a kill) and that holds data; a claimed one, or an empty one that may be about to
// be claimed, stays. Anything else than a regular file is removed. Failures are logged and leave the file where it is.
void recoverStaleCaptureFiles();

}
