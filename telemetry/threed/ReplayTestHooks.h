// Process-wide test hooks of the replay threads, set before the replay threads they concern start.
#pragma once

#include <cstdint>
#include <functional>

namespace telemetry {

// Called on a replay thread before each command it looks at, with the run and the command's index, while the replay
// holds the run list's lock; an exception it throws ends the replay thread as any unexpected exception does.
using ReplayCommandHook = std::function<void(uint32_t run, uint32_t index)>;

// An empty hook removes it. Replay threads started before the call keep the hook they started with.
void setReplayCommandHook(ReplayCommandHook hook);
ReplayCommandHook replayCommandHook();

}
