// The replay engine of one run: its replay thread, restarted on demand, and the requests and results crossing to it.
#pragma once

#include "quelt3d/ReplayContext.h"
#include "telemetry/database/RunList.h"
#include "telemetry/threed/ReplayThread.h"

#include <cstdint>
#include <memory>

namespace telemetry {

class ReplayEngine {
public:
    ReplayEngine(uint32_t run, int32_t movieVersion, quelt3d::CompressedTextureFormat textureFormat, bool wireFrame,
                 RunList& runs = processRunList());
    // Stops the replay thread; it ends by itself.
    ~ReplayEngine();
    ReplayEngine(const ReplayEngine&) = delete;
    ReplayEngine& operator=(const ReplayEngine&) = delete;

    // Tells the replay thread to stop and starts a new one with a fresh context.
    void restart(int32_t movieVersion, quelt3d::CompressedTextureFormat textureFormat, bool wireFrame);
    void addSeekRequest(uint32_t command);
    void cancelAllSeekRequests();
    // The oldest waiting result into `held`, which lets its canvas go; false when none waits.
    bool takeResult(ReplayResult& held);
    float getProgress() const;
    uint32_t run() const { return run_; }

private:
    void stopWorker();

    uint32_t run_;
    RunList& runs_;
    std::shared_ptr<Quelt3DReplayThread> worker_;
};

// Stops every replay thread and waits until they have ended: at shutdown, before the runs close.
void shutdownReplayThreads();

// The frame of a replay error's time as scripts number frames (TelemetryRun.getFrameAtTime); 0 without frames.
int64_t errorFrameAt(const TelemetryDataBase& database, uint64_t time);

}
