// One replay of a run's recorded commands up to a requested command, continuing from where the last one stopped.
#pragma once

#include "quelt3d/ReplayContext.h"
#include "telemetry/threed/ReplayTargets.h"
#include "telemetry/threed/ReplayTestHooks.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace telemetry {

class RunList;

// What survives between replays: the context and how far it got, its targets and the latest replay error.
struct ReplayState {
    ReplayState(int32_t movieVersion, quelt3d::CompressedTextureFormat format, bool wireFrameMode)
        : version(movieVersion), textureFormat(format), wireFrame(wireFrameMode)
    {
    }

    int32_t version;
    quelt3d::CompressedTextureFormat textureFormat;
    bool wireFrame;
    std::unique_ptr<quelt3d::ReplayContext> context;
    uint32_t position = 1;  // the next command to replay
    ReplayTargets targets;
    int32_t errorCode = 0;
    uint64_t errorTime = 0;
    std::string errorText;
};

// How the replay thread steers a replay.
struct ReplayControl {
    RunList& runs;
    uint32_t run;
    const std::atomic<bool>& cancel;
    std::atomic<float>& progress;
    const ReplayCommandHook& hook;
};

// Replays the run's commands up to `target` into the state's context (a new one when the target lies behind it) and
// reads the picture of the current target; null without a picture, when cancelled, or when the run is closed or
// holds no command `target`. Replay errors are kept in the state; any other exception passes.
std::unique_ptr<quelt3d::ReplayCanvas> replayUpTo(ReplayState& state, uint32_t target, const ReplayControl& control);

}
