// The replay thread's worker: requests in, replayed pictures out, through two queues.
#pragma once

#include "quelt3d/ReplayCanvas.h"
#include "telemetry/threed/ReplayPass.h"
#include "telemetry/threed/ReplayQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace telemetry {

class RunList;

// The answer to one request: the picture, where it was drawn and the latest replay error of the context.
struct ReplayResult {
    uint32_t command = 0;
    std::unique_ptr<quelt3d::ReplayCanvas> canvas;  // null without a picture
    int32_t renderTarget = 0;  // -1 after a present, else the texture number's low 32 bits (0 the back buffer)
    int32_t surface = -1;      // the cube face drawn into, else -1
    int32_t errorCode = 0;     // 0 for none
    uint64_t errorTime = 0;
    std::string errorText;
};

// Shared by the engine that asks and the thread that serves; either may be the last to let it go. The main thread
// calls everything but `serve`; the context is made, used and deleted on the replay thread only.
class Quelt3DReplayThread {
public:
    Quelt3DReplayThread(uint32_t run, int32_t movieVersion, quelt3d::CompressedTextureFormat textureFormat,
                        bool wireFrame, RunList& runs);
    Quelt3DReplayThread(const Quelt3DReplayThread&) = delete;
    Quelt3DReplayThread& operator=(const Quelt3DReplayThread&) = delete;

    void post(uint32_t command);
    // Drops the waiting requests and abandons the replay in progress.
    void cancelAll();
    std::optional<ReplayResult> takeResult();
    float progress() const { return progress_; }
    // Ends the thread at its next command, or at once when it waits.
    void stop();
    // Ended by an unexpected exception: it takes no requests and gives no results.
    bool failed() const { return failed_; }

    // The thread's body: serves requests until stopped or failed, then frees the context and what is queued.
    void serve();

private:
    ReplayResult replay(uint32_t command);
    void fail(const std::exception* error);

    const uint32_t run_;
    RunList& runs_;
    const ReplayCommandHook hook_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<float> progress_{0};
    ReplayQueue<uint32_t> requests_;
    ReplayQueue<ReplayResult> results_;
    std::unique_ptr<ReplayState> state_;
};

}
