// Frame statistics over a generated 100,000-frame run: the poll tick, fresh records beside a bare walk, aggregates, random frames.
#include "bench/support/GeneratedRun.h"
#include "platform/processmemory/ProcessMemory.h"
#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/FrameTimeRange.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/AggregateFrameStatistics.h"
#include "telemetry/queries/FrameStatisticsQuery.h"
#include "telemetry/queries/StatisticsWalkCounts.h"
#include "telemetry/queries/ValueState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace telemetry;

namespace {

using Clock = std::chrono::steady_clock;

// A tick asks for this many single-frame records and moves the running record on by as many
// frames. The largest poll argument is derived from it, so that the tick still ends inside the
// run.
constexpr int32_t pollFrames = 15;

// One generated run shared by every benchmark here. The database is built by its member
// initializer before the constructor body starts, so generationSeconds covers the filling of the
// run and not the database's own construction.
struct BenchRun {
    BenchRun()
    {
        const Clock::time_point start = Clock::now();
        bench::generateRun(database);
        generationSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }

    int32_t frames() const { return database.getFrameCount(); }

    TelemetryDataBase database{0};
    double generationSeconds;
};

// The run is generated on the first call. Each benchmark makes that call before its timed loop, so
// generation stays out of the timings. The benchmarks share and change the database's caches, so
// each one has to bring the cached state it depends on into shape itself.
BenchRun& benchRun()
{
    static BenchRun run;
    return run;
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void reportMemory(benchmark::State& state)
{
    // The peak belongs to the whole process and does not fall again, so a later benchmark also
    // reports what an earlier one reached.
    state.counters["peakRSS_MiB"] = double(platform::processPeakWorkingSetSize()) / (1 << 20);
    state.counters["runFrames"] = benchRun().frames();
    state.counters["runNodes"] = double(benchRun().database.forest.nodes.size() - 1);
    state.counters["generation_s"] = benchRun().generationSeconds;
}

// Shared by the poll, fresh and random-frame benchmarks so that they measure the same kind of
// record. A call that starts at frame 0 also leaves its result in the database as the running
// record, which BM_PollTick copies and BM_FreshRecord has to drop.
FrameStatisticsRecord record(int32_t first, int32_t last)
{
    return computeFrameStatistics(benchRun().database, first, last, ValueSummary::current, ValueSummary::current,
                                  false);
}

// The pointer and its last frame describe one record and have to change together; -1 goes with
// having no record.
void dropRunningRecord(TelemetryDataBase& database)
{
    database.runningFrameStatistics.reset();
    database.runningFrameStatisticsLastFrame = -1;
}

// Mean seconds per iteration of the 1k poll tick and of the bare walks, for the ratios.
std::map<int64_t, double>& pollTickSeconds()
{
    // Static, because the values must outlive one benchmark function: a later argument or
    // benchmark divides by what an earlier one stored. When the library calls a benchmark again
    // with more iterations, the newer mean replaces the older.
    static std::map<int64_t, double> seconds;
    return seconds;
}
std::map<int64_t, double>& bareWalkNanosecondsPerNode()
{
    static std::map<int64_t, double> nanoseconds;
    return nanoseconds;
}

// What the panels ask every quarter second once N frames have been seen: the records of the 15 new
// frames one by one, and frames 0 to N + 14 from the running record, which ends at N - 1.
void BM_PollTick(benchmark::State& state)
{
    TelemetryDataBase& database = benchRun().database;
    const int32_t n = int32_t(state.range(0));
    // Dropping first makes the next call build the record of frames 0 to n - 1 from nothing,
    // whatever range an earlier benchmark left behind.
    dropRunningRecord(database);
    record(0, n - 1);
    // A deep starting point for every iteration: the tick moves the running record on to n + 14,
    // so without this copy the second iteration would find the new frames already counted.
    const FrameStatistics snapshot(*database.runningFrameStatistics.get());
    double total = 0;
    for (auto _ : state) {
        // The untimed restore. The database owns a new copy through the given deleter, and the
        // last frame has to be set back with it to match the copy's contents.
        database.runningFrameStatistics.reset(new FrameStatistics(snapshot),
                                              [](FrameStatistics* dropped) { delete dropped; });
        database.runningFrameStatisticsLastFrame = n - 1;
        // Asked for before the clock starts, so that reaching the value state just before the new
        // frames is not charged to the tick.
        valueStateAtFrame(database, n - 1);
        const Clock::time_point start = Clock::now();
        // For n = 1000 this asks for frames 1000 to 1014 one at a time, and the call after the
        // loop for frames 0 to 1014.
        for (int32_t frame = n; frame < n + pollFrames; ++frame)
            benchmark::DoNotOptimize(record(frame, frame).get());
        benchmark::DoNotOptimize(record(0, n + pollFrames - 1).get());
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    const double mean = total / double(state.iterations());
    pollTickSeconds()[n] = mean;
    // The ratio needs the 1,000-frame case to have run earlier, which the order of the arguments
    // gives. The count check covers a filtered run without it, where operator[] would insert a
    // zero and the division would be by zero. A mean of 30 us against 20 us gives 1.5.
    if (n != 1000 && pollTickSeconds().count(1000))
        state.counters["ratio_to_1k"] = mean / pollTickSeconds()[1000];
    reportMemory(state);
}
// The last argument is 100000 - 15 - 1 = 99984, whose tick ends at frame 99998. Manual time is
// needed because each iteration restores the record before its own clock starts.
BENCHMARK(BM_PollTick)->Arg(1000)->Arg(10000)->Arg(100000 - pollFrames - 1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Filled through a reference during the recursion and cleared before each pass, so the totals
// describe one walk and not the sum of the iterations.
struct WalkTally {
    uint64_t nodes = 0;
    uint64_t spans = 0;
    uint32_t deepest = 0;
};

// Returns the node's duration plus those of all its descendants, so nested time counts more than
// once: a root of 10 with children of 4 and 3 gives 17, with 3 nodes and a deepest level of 2 when
// the root enters at depth 1. The sum exists to make the walk read every node; it is not a time to
// report.
uint64_t bareWalk(const MetricForest& forest, uint32_t index, uint32_t depth, WalkTally& tally)
{
    const Metric& node = forest.node(index);
    ++tally.nodes;
    tally.spans += isSpanKind(kindOf(node)) ? 1 : 0;
    tally.deepest = std::max(tally.deepest, depth);
    uint64_t sum = nodeDuration(node);
    forEachChild(forest, index, [&](uint32_t child) { sum += bareWalk(forest, child, depth + 1, tally); });
    return sum;
}

// The baseline: a depth-first walk of the nodes a record of frames 0 to N - 1 visits, summing durations.
void BM_BareWalk(benchmark::State& state)
{
    MetricForest& forest = benchRun().database.forest;
    const uint32_t next = forest.findTopLevelIndexForFrame(int32_t(state.range(0)));
    // An inclusive bound: the top-level node found for frame N is walked too. When the lookup
    // finds none, the walk runs to the last top-level node.
    const uint32_t end = next == MetricForest::none ? forest.getTopLevelCount() - 1 : next;
    WalkTally tally;
    double total = 0;
    for (auto _ : state) {
        tally = {};
        uint64_t sum = 0;
        const Clock::time_point start = Clock::now();
        for (uint32_t i = 0; i <= end; ++i)
            sum += bareWalk(forest, forest.getTopLevelNode(i), 1, tally);
        benchmark::DoNotOptimize(sum);
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    // Total seconds over all iterations, brought down to one node: 0.5 s for 10 iterations over
    // 1,000,000 nodes is 50 ns.
    const double perNode = total * 1e9 / double(state.iterations()) / double(tally.nodes);
    state.counters["nodes"] = double(tally.nodes);
    state.counters["deepest"] = tally.deepest;
    state.counters["spans_per_frame"] = double(tally.spans) / double(state.range(0));
    state.counters["ns_per_node"] = perNode;
    // Kept for BM_FreshRecord, which is registered later and looks it up under the same frame
    // count.
    bareWalkNanosecondsPerNode()[state.range(0)] = perNode;
    reportMemory(state);
}
BENCHMARK(BM_BareWalk)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A record of frames 0 to N - 1 with no running record to start from.
void BM_FreshRecord(benchmark::State& state)
{
    TelemetryDataBase& database = benchRun().database;
    const int32_t n = int32_t(state.range(0));
    uint64_t nodes = 0;
    double total = 0;
    for (auto _ : state) {
        // Needed in every iteration, because the record made by the previous one would otherwise
        // be there to start from and there would be little left to walk.
        dropRunningRecord(database);
        // The counter runs on across calls, so the nodes of this record are the difference between
        // its values after and before.
        const uint64_t before = statisticsWalkCounts().statisticsNodes;
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(record(0, n - 1).get());
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        nodes = statisticsWalkCounts().statisticsNodes - before;
    }
    const double perNode = total * 1e9 / double(state.iterations()) / double(nodes);
    state.counters["nodes"] = double(nodes);
    state.counters["ns_per_node"] = perNode;
    // Looked up with find so that a filtered run without the bare walk leaves the counter out
    // instead of dividing by an inserted zero.
    if (const auto bare = bareWalkNanosecondsPerNode().find(n); bare != bareWalkNanosecondsPerNode().end())
        state.counters["ratio_to_bare_walk"] = perNode / bare->second;
    reportMemory(state);
}
BENCHMARK(BM_FreshRecord)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Aggregates of n frames from the middle of the run (the whole run for 100,000), value states cold.
void BM_Aggregate(benchmark::State& state)
{
    TelemetryDataBase& database = benchRun().database;
    const int32_t n = int32_t(state.range(0));
    // For n = 1000 the range is frames 50000 to 50999. A request for at least the whole run has to
    // start at 0 to stay inside it.
    const int32_t first = n >= benchRun().frames() ? 0 : 50000;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration leaves its value states cached; clearing them outside the timing
        // makes every iteration start equally cold.
        database.valueStateCheckpoints.cachedStates = {};
        state.ResumeTiming();
        benchmark::DoNotOptimize(computeAggregateFrameStatistics(database, first, first + n - 1).get());
    }
    reportMemory(state);
}
BENCHMARK(BM_Aggregate)->Arg(8)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aggregate)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Single-frame records at 1,000 random frames, each from the nearest value-state checkpoint.
void BM_RandomSingleFrames(benchmark::State& state)
{
    TelemetryDataBase& database = benchRun().database;
    // Runs before the timed loop, so the first random frames do not pay for replaying the run's
    // values up to their position.
    valueStateAtFrame(database, benchRun().frames() - 1);
    // The fixed seed gives the same sequence of frames in every run of the program, which keeps
    // the percentiles comparable.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> frames(0, benchRun().frames() - 2);
    std::vector<double> latencies;
    for (auto _ : state) {
        latencies.clear();
        for (int i = 0; i < 1000; ++i) {
            const int32_t frame = frames(random);
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(record(frame, frame).get());
            latencies.push_back(seconds(start) * 1e6);
        }
    }
    std::sort(latencies.begin(), latencies.end());
    // Positions in the ascending list: with 1,000 latencies these are entries 500 and 950.
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p95_us"] = latencies[latencies.size() * 95 / 100];
    reportMemory(state);
}
BENCHMARK(BM_RandomSingleFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}
