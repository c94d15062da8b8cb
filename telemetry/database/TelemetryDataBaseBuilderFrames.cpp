// The builder's frame entries and the frames it makes up for a runtime that sends no frame markers.
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>

namespace telemetry {

// The first ".enter" only marks the start: what came before it is flushed at the second.
void TelemetryDataBaseBuilder::frameEntryStep()
{
    if (standbyExitFrameStarted())
        requestExitThreeDStandby();
    if (enterSeen)
        flushPending();
    else
        enterSeen = true;
    lastEntryTime = streamTime;
    if (exitRequested)
        exitThreeDStandbyBetweenObjects();
}

// A frame marked just after its entry, at the same time: that entry started it.
void TelemetryDataBaseBuilder::frameMarkerStep(uint64_t time)
{
    if (inStandby && time == lastEntryTime && standbyExitFrameStarted()) {
        requestExitThreeDStandby();
        exitThreeDStandbyBetweenObjects();
    }
}

bool TelemetryDataBaseBuilder::standbyExitFrameStarted() const
{
    return standbyExitFrame != 0 && uint64_t(database.getFrameCount()) >= standbyExitFrame;
}

// At a worker poll: real frames flush as a frame entry would; otherwise the batch lands in a
// ".zq.pseudo" span since the previous poll and frame starts are added every 100 ms up to now, as
// many as the poll and the stream's size allow, the rest of the gap as one long frame.
void TelemetryDataBaseBuilder::addSyntheticFrames()
{
    const uint64_t allowed = syntheticFrameAllowance + receivedBytes;
    const uint64_t left = allowed - std::min(allowed, syntheticFrames);
    const int32_t before = database.getFrameCount();
    const bool realFrames = database.addSyntheticFrameStarts(
        streamTime, uint32_t(std::clamp<uint64_t>(left, 1, maxSyntheticFramesPerStep)));
    syntheticFrames += uint64_t(database.getFrameCount() - before);
    if (realFrames) {
        flushPending();
    } else {
        MetricForest& forest = database.forest;
        forest.outOfOrderTimesOK = true;
        forest.openSpan(lastSyntheticFrameTime, names.pseudoFrame, false);
        flushPending();
        forest.closeSpan(streamTime);
        lastSyntheticFrameTime = streamTime;
        if (frameRateName == 0)
            frameRateName = internString(database.strings, ".qvx.rate");
        addIntValue(frameRateName, int32_t(syntheticFrameInterval));
    }
    enterSeen = true;
}

}
