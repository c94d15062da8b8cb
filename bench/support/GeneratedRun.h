// A seeded run fed through the database builder: frames of nested categorised spans, values and sampled stacks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace telemetry {
class TelemetryDataBase;
}

namespace telemetry::bench {

// The defaults are a 60 fps game with a busy frame.
struct RunShape {
    uint32_t seed = 20240611;
    int32_t frames = 100000;
    uint32_t framesPerSecond = 60;
    uint32_t spansPerFrame = 150;  // about: a frame's last span tree may end early
    uint32_t topLevelSpansPerFrame = 12;
    uint32_t deepestNesting = 8;
    uint32_t samplesPerFrame = 16;
    uint32_t shallowestStack = 10;
    uint32_t deepestStack = 40;
    uint32_t functions = 5000;
    // Off unless asked for, so that the other runs stay as they were.
    uint32_t allocationsPerFrame = 0;  // each freed three frames later when its id is even
    uint32_t tracesPerFrame = 0;       // ".trace" strings
    // Span names by their place in the frame's span trees and stacks from a pool of 1,000, so that
    // calls recur from frame to frame as a game's do; otherwise both are drawn afresh.
    bool recurringCallPaths = false;
};

// Fills the run's classification tables (ClassificationTables.h), then feeds the frames through a
// builder. Each frame has ".enter" and ".qvx.frame" at its start, then 16 memory and 9 GPU values,
// CPU usage and draw calls, its spans over generatedSpanNames(), its samples and a present mark.
// The same shape gives the same run.
void generateRun(TelemetryDataBase& database, const RunShape& shape = {});

// Feeds the same frames as generateRun in calls of any size, the classification tables first.
class RunFeeder {
public:
    RunFeeder(TelemetryDataBase& database, const RunShape& shape = {});
    ~RunFeeder();
    RunFeeder(const RunFeeder&) = delete;
    RunFeeder& operator=(const RunFeeder&) = delete;

    // The next `count` frames; each flushes the one before it.
    void feed(int32_t count);
    int32_t framesFed() const;

private:
    std::unique_ptr<class RunGenerator> generator_;
};

// The 40 span names: each hits a time rule, some also an event rule; five are script functions.
const std::vector<const char*>& generatedSpanNames();

}
