// Speed of the whole-run sample aggregation: 10,000 frames fresh, and the cached tree extended by 15 frames.
#include "telemetry/database/FrameRangeAggregation.h"
#include "telemetry/database/NoltUintArray.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace telemetry;

namespace {

// Frames are numbered 0 to 9999, so the last frame of a request for the whole run is frameCount -
// 1.
constexpr int32_t frameCount = 10000;
constexpr uint64_t frameLength = 16667;
constexpr uint64_t sampleInterval = 1000;

// A run of 10,000 complete frames: each runs ".player.enterframe" with ".rend.update" inside and holds
// about 16 samples, their stacks 4 to 15 frames deep drawn from 64 stacks over 300 functions.
class WholeRun {
public:
    // The build order matters to the samples: the names are interned first, the stacks are drawn
    // from them, and the frames come last because each sample needs both a stack and the node of
    // its frame's outer span.
    WholeRun()
    {
        StringPool& strings = database.strings;
        std::vector<uint32_t> functions;
        for (uint32_t i = 0; i < 300; ++i)
            functions.push_back(internString(strings, "game.pkg" + std::to_string(i % 13) + "::Class"
                                                          + std::to_string(i % 41) + "/method" + std::to_string(i)));
        uint32_t seed = 12345;
        // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The fixed
        // seed gives the same stacks and samples in every process, so timings stay comparable. The
        // comma operator updates the seed first and then returns it without its low 8 bits.
        const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        for (uint32_t s = 0; s < 64; ++s) {
            std::vector<uint32_t> stack;
            const uint32_t depth = 4 + next() % 12;
            for (uint32_t k = 0; k < depth; ++k)
                stack.push_back(functions[(s * 7 + k * 13 + next() % 3) % functions.size()]);
            stacks.push_back(std::move(stack));
        }
        const uint32_t enterFrame = internString(strings, ".player.enterframe");
        const uint32_t update = internString(strings, ".rend.update");
        MetricForest& forest = database.forest;
        for (int32_t frame = 0; frame < frameCount; ++frame) {
            const uint64_t start = uint64_t(frame) * frameLength;
            // The marker is set at the end of the frame: 16667 for frame 0, 33334 for frame 1.
            database.addSegmentStartTime(database.frameMarkerId, start + frameLength);
            const uint32_t metric = forest.openSpan(start + 100, enterFrame, false);
            forest.openSpan(start + 8000, update, false);
            forest.closeSpan(start + 12000);
            forest.closeSpan(start + 15000);
            // Offsets run 500, 1500 and so on to 16500, which makes 17 attempts per frame.
            for (uint64_t time = start + 500; time < start + frameLength; time += sampleInterval) {
                const std::vector<uint32_t>& entries = stacks[next() % stacks.size()];
                NoltUintArray stack(entries.data(), uint32_t(entries.size()));
                // addSample may return null, and such a tick is skipped. The others get the outer
                // span's node as context, including those taken while the inner span is open.
                if (Sample* sample = database.addSample(time, stack))
                    sample->contextNode = metric;
            }
        }
    }

    // Both ends of the range are included: a last of 9984 covers 9985 frames.
    std::unique_ptr<AggregateMetricForest> query(int32_t last)
    {
        AggregationContext context(database);
        AggregationRequest request;
        request.firstFrame = 0;
        request.lastFrame = last;
        return aggregateSamplesForFrames(context, database, request, false, false, false, false,
                                         AllocationMode::allocations);
    }

    TelemetryDataBase database{0};
    std::vector<std::vector<uint32_t>> stacks;
};

WholeRun& wholeRun()
{
    // Built on the first call and then shared by both benchmarks, which call this before their
    // loops so that the build is not timed. The aggregation cache in its database is shared too,
    // hence the resets.
    static WholeRun run;
    return run;
}

void reportTree(benchmark::State& state, const AggregateMetricForest& forest)
{
    // One entry of nodes is left out of the count.
    state.counters["nodes"] = double(forest.nodes.size() - 1);
    state.counters["samples"] = double(forest.node(forest.getTopLevelNode(0)).count);
}

}

static void BM_AggregateWholeRunFresh(benchmark::State& state)
{
    WholeRun& run = wholeRun();
    for (auto _ : state) {
        // Without the reset, an iteration could reuse the tree cached by the one before it.
        run.database.aggregateForestCache.reset();
        std::unique_ptr<AggregateMetricForest> forest = run.query(frameCount - 1);
        reportTree(state, *forest);
    }
}
BENCHMARK(BM_AggregateWholeRunFresh)->Unit(benchmark::kMillisecond);

static void BM_ExtendWholeRunBy15Frames(benchmark::State& state)
{
    WholeRun& run = wholeRun();
    for (auto _ : state) {
        state.PauseTiming();
        run.database.aggregateForestCache.reset();
        // Run for the cache it leaves behind; the returned tree is dropped while the clock is
        // stopped. It covers frames 0 to 9984, so the timed query below has 9985 to 9999 left to
        // add, which is 15 frames.
        run.query(frameCount - 16);
        state.ResumeTiming();
        std::unique_ptr<AggregateMetricForest> forest = run.query(frameCount - 1);
        reportTree(state, *forest);
    }
}
// Each iteration re-aggregates the run untimed first, so a fixed count keeps the benchmark short.
BENCHMARK(BM_ExtendWholeRunBy15Frames)->Unit(benchmark::kMillisecond)->Iterations(20);
