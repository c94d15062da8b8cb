// quelt3d-replay --engine: the capture replayed as the 3D panels replay it, through the replay engine.
#pragma once

#include "tools/replay/ReplayOptions.h"

namespace replay {

// Loads the capture as a run, applies the --edit to the first command's program, asks for each command in turn,
// each once the previous result came, prints each result and writes the last one's picture. The exit status: 0,
// 1 when a file cannot be read or written, 3 for a command the capture lacks, 4 without a last picture, 5 when the
// edit does not assemble or link.
int replayThroughEngine(const ReplayOptions& options);

}
