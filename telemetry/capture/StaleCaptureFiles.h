// Clearing the live-capture folder of files that no open run writes or keeps.
#pragma once

#include "telemetry/database/RunList.h"

namespace telemetry {

// Removes every entry of the live-capture folder except the capture files of open runs. Takes the
// run list exclusively meanwhile, so no run can start a file during the sweep. Failures are ignored.
void removeStaleCaptureFiles(RunList& runs = processRunList());

}
