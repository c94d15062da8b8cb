// Bringing a run's whole-run sample tree up to date a block of frames at a time, the run's lock taken per block.
#pragma once

#include <cstdint>

namespace telemetry {

class RunList;

// Frames aggregated under one hold of the run's lock.
constexpr int32_t catchUpBlockFrames = 1000;

// Extends the whole-run sample tree of run `id` up to lastFrame (0-based), taking the run's lock shared for
// each block of frames, so that a writer waiting for the run gets it between blocks. The query that follows
// then adds only what arrived meanwhile.
void catchUpWholeRunSamples(RunList& list, uint32_t id, int32_t lastFrame);

}
