// Bounds on what a telemetry peer may make the database builder do in one step.
#pragma once

#include <cstdint>

namespace telemetry {

// Samples one sampler message may place; more ends the stream.
constexpr uint32_t maxTicksPerSample = 65536;
// Samples a stream may place beyond one per byte received; more ends the stream.
constexpr uint64_t sampleAllowance = uint64_t(1) << 18;
// Tick times kept for the next sample; later ones are dropped.
constexpr uint32_t maxTickTimes = 1000;
// Elements of a recorded unsigned-integer array; longer arrays are dropped.
constexpr uint32_t maxRecordedArrayLength = 1022;
// Spacing of the frames made up for a runtime without frame markers, and how many one worker poll
// may add: the rest of a longer gap becomes one long frame.
constexpr uint64_t syntheticFrameInterval = 100000;
constexpr uint32_t maxSyntheticFramesPerStep = 36000;
// Frames made up beyond one per byte received: past them, each poll adds one long frame.
constexpr uint64_t syntheticFrameAllowance = uint64_t(1) << 20;
// Method names one method-name list may introduce; more ends the stream.
constexpr uint32_t maxMethodNamesPerList = 1u << 20;

}
