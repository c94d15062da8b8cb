// The run queries over a generated 100,000-frame run: the panels' whole-run refresh, uncached ranges, worst-case searches and the lock held while frames arrive.
#include "bench/support/GeneratedRun.h"
#include "platform/processmemory/ProcessMemory.h"
#include "telemetry/database/AggregateForestCache.h"
#include "telemetry/database/FrameRangeAggregation.h"
#include "telemetry/database/FunctionStatisticsTable.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/CallTreeCache.h"
#include "telemetry/queries/CallTreeCopy.h"
#include "telemetry/queries/FindTextMatcher.h"
#include "telemetry/queries/FrameSearches.h"
#include "telemetry/queries/FrameStatisticsQuery.h"
#include "telemetry/queries/PreorderWalk.h"
#include "telemetry/queries/StatisticsWalkCounts.h"
#include "telemetry/queries/TextSearch.h"
#include "telemetry/queries/TraceCollection.h"
#include "telemetry/queries/WholeRunCatchUp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <thread>

using namespace telemetry;

namespace {

using Clock = std::chrono::steady_clock;

// Times the run queries against one generated run, built on first use and kept for the life of the
// process; the lock benchmark feeds a run of its own because a writer changes it. A query is named
// by a Query value and goes through runQuery, which returns a size that shows how much work lay
// behind the time. BM_Refresh empties the caches and then asks for a fixed sequence of ranges, so
// the order of its calls decides what each number means. The benchmarks keep their own clock and
// report through counters, while the time handed to the library covers one chosen part.
constexpr int32_t refreshFrames = 15;

double millisecondsSince(Clock::time_point start)
{
    // The floating-point duration keeps fractions, so a query of 0.4 ms does not round down to 0.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Used for both the shared run and the feeder of the lock benchmark, so their figures come from
// frames of the same make. Fields not set here keep the defaults of RunShape.
bench::RunShape queryShape()
{
    bench::RunShape shape;
    shape.allocationsPerFrame = 8;
    shape.tracesPerFrame = 2;
    shape.recurringCallPaths = true;
    return shape;
}

// The constructor's body runs after the members are made, so the database exists by the time
// generateRun fills it, and the time taken covers the generation alone.
struct BenchRun {
    BenchRun()
    {
        const Clock::time_point start = Clock::now();
        bench::generateRun(database, queryShape());
        generationSeconds = millisecondsSince(start) / 1000;
    }

    // Complete frames less the 15 a refresh adds.
    int32_t refreshedFrames() const { return database.getFrameCount() - 2 - refreshFrames; }

    TelemetryDataBase database{0};
    double generationSeconds;
};

// The function-local static generates the run on the first call and hands back the same object
// afterwards. Caches filled by one benchmark are therefore still there for the next, unless it
// drops them.
BenchRun& benchRun()
{
    static BenchRun run;
    return run;
}

// The lock benchmark indexes its table of counter names by these values, so a query added, removed
// or moved here needs the same change there.
enum class Query {
    frameStatistics,
    mergedTree,
    mergedTreeHidden,
    invertedTreeWithCallers,
    invertedSamplerTreeWithCallers,
    allocations,
    liveObjects,
    deallocations,
    traces,
};

// Reports one less than the entries held: 5 entries give 4, and a null tree gives 0. A tree that
// is not null must hold at least one entry, or the unsigned subtraction wraps.
uint64_t nodesOf(const std::unique_ptr<AggregateMetricForest>& tree)
{
    return tree ? tree->nodes.size() - 1 : 0;
}

// The memory flag picks between two complementary sets of switches: true passes false, false, true
// and false passes true, true, false. The context is made anew for each call, so nothing carries
// over in it from one query to the next.
uint64_t aggregate(TelemetryDataBase& database, int32_t first, int32_t last, bool memory, AllocationMode mode)
{
    AggregationContext context(database);
    AggregationRequest request;
    request.firstFrame = first;
    request.lastFrame = last;
    return nodesOf(aggregateSamplesForFrames(context, database, request, !memory, !memory, memory, false, mode));
}

// Runs the query over frames first to last (0-based); the result's size: nodes, or entries of a list.
uint64_t runQuery(TelemetryDataBase& database, Query query, int32_t first, int32_t last)
{
    // Each enumerator returns from inside the switch, and there is no default label, so a compiler
    // that warns about unhandled enumerators can point out a new one.
    switch (query) {
    case Query::frameStatistics: {
        // The counter is a running total, so the difference around the call is this call's share.
        // The statistics themselves are dropped; the size reported is the number of nodes counted
        // on the way.
        const uint64_t before = statisticsWalkCounts().statisticsNodes;
        computeFrameStatistics(database, first, last, ValueSummary::current, ValueSummary::current, false);
        return statisticsWalkCounts().statisticsNodes - before;
    }
    // The three copyCallTree cases differ only in their options: defaults here, the fourth one set
    // for the hidden variant, the first two set for the inverted tree.
    case Query::mergedTree:
        return nodesOf(copyCallTree(database, first, last, {}));
    case Query::mergedTreeHidden:
        return nodesOf(copyCallTree(database, first, last, {false, false, false, true}));
    case Query::invertedTreeWithCallers:
        return nodesOf(copyCallTree(database, first, last, {true, true, false, false}));
    case Query::invertedSamplerTreeWithCallers:
        return aggregate(database, first, last, false, AllocationMode::allocations);
    case Query::allocations:
        return aggregate(database, first, last, true, AllocationMode::allocations);
    case Query::liveObjects:
        return aggregate(database, first, last, true, AllocationMode::liveObjects);
    case Query::deallocations:
        return aggregate(database, first, last, true, AllocationMode::deallocations);
    case Query::traces:
        return collectTraces(database, internString(database.strings, ".trace"), first, last)->size();
    }
    // Reached only by a value outside the enumerators.
    return 0;
}

// Puts the database back to where no query has run as far as these caches go, so that the next
// query has to build its result from the frames.
void dropQueryCaches(TelemetryDataBase& database)
{
    database.callTreeCache.reset();
    database.aggregateForestCache.reset();
    database.functionStatisticsTable.reset();
    database.traceList.reset();
    database.runningFrameStatistics.reset();
    // Belongs to the reset above: a last frame left at its old value would describe statistics
    // that are gone. Frames count from 0, so -1 lies before the first.
    database.runningFrameStatisticsLastFrame = -1;
}

// A preorder walk over every node of the top-level positions, reading each node's time.
uint64_t bareWalk(const MetricForest& forest, uint32_t firstPosition, uint32_t lastPosition, uint64_t& nodes)
{
    // The sum is returned so that the callers can pass it to DoNotOptimize; a result nobody used
    // would let the compiler drop the walk being timed.
    uint64_t sum = 0;
    // lastPosition is inclusive, and the second condition clips it. With 10 top-level nodes both 9
    // and 10 end the walk at position 9. In an empty forest a caller's count - 1 wraps to the
    // largest value, and the clip ends the loop at once.
    for (uint32_t position = firstPosition; position <= lastPosition && position < forest.getTopLevelCount(); ++position)
        walkPreorder(forest, forest.getTopLevelNode(position), [&](uint32_t index) {
            // Adds to the caller's count without clearing it, so the caller starts it at 0.
            ++nodes;
            sum += forest.getNodeStartTime(index, forest.node(index));
            return WalkStep::descend;
        });
    return sum;
}

// The bare walk of frames 0 to n - 1, in milliseconds.
std::map<int32_t, std::pair<double, uint64_t>>& bareWalks()
{
    static std::map<int32_t, std::pair<double, uint64_t>> walks;
    return walks;
}

// Walks once for each n and then answers from the map. The refresh benchmarks all ask for the same
// n, so they are set beside one and the same measurement.
std::pair<double, uint64_t> bareWalkOfFrames(int32_t n)
{
    auto& walks = bareWalks();
    if (const auto found = walks.find(n); found != walks.end())
        return found->second;
    MetricForest& forest = benchRun().database.forest;
    const uint32_t next = forest.findTopLevelIndexForFrame(n);
    uint64_t nodes = 0;
    const Clock::time_point start = Clock::now();
    // Without a next position the top-level count serves as the bound; it lies one past the last
    // node, and bareWalk's own check stops there.
    benchmark::DoNotOptimize(bareWalk(forest, 0, next == MetricForest::none ? forest.getTopLevelCount() : next, nodes));
    return walks[n] = {millisecondsSince(start), nodes};
}

void reportRun(benchmark::State& state)
{
    // A peak for the whole process, which never falls: the figure of a later benchmark includes
    // whatever the earlier ones needed.
    state.counters["peakRSS_MiB"] = double(platform::processPeakWorkingSetSize()) / (1 << 20);
    state.counters["runFrames"] = benchRun().database.getFrameCount();
    state.counters["generation_s"] = benchRun().generationSeconds;
}

// Frames 1 to N from scratch, then 1 to N + 15 extending the caches, then 1 to N + 15 again (the
// copy and the finishing transforms alone), and the uncached range 2 to N; beside a bare walk of
// the nodes of frames 1 to N.
void BM_Refresh(benchmark::State& state, Query query)
{
    TelemetryDataBase& database = benchRun().database;
    // With a frame count of 100,000, n is 99,983: the first range ends at 0-based frame 99,982 and
    // the extended one at 99,997, the same frame that lastQueriedFrame would give.
    const int32_t n = benchRun().refreshedFrames();
    double first = 0, extension = 0, copy = 0, uncached = 0;
    uint64_t size = 0;
    for (auto _ : state) {
        // Has to come first in each iteration, or the range from scratch would find the results of
        // the benchmark before it.
        dropQueryCaches(database);
        Clock::time_point start = Clock::now();
        runQuery(database, query, 0, n - 1);
        first = millisecondsSince(start);
        start = Clock::now();
        // Starts at the same frame as the call before and ends 15 frames later, so the caches just
        // filled can be carried on. Any other query between the two could change what is measured.
        runQuery(database, query, 0, n + refreshFrames - 1);
        extension = millisecondsSince(start);
        start = Clock::now();
        // The reported size comes from this repeated call. For the frame statistics it is thus the
        // number of nodes counted in the repeat, not in the run from scratch.
        size = runQuery(database, query, 0, n + refreshFrames - 1);
        copy = millisecondsSince(start);
        start = Clock::now();
        // Starting at frame 1 makes this a range that is not the whole run from frame 0.
        runQuery(database, query, 1, n - 1);
        uncached = millisecondsSince(start);
        // The library expects seconds. Only the range from scratch becomes the benchmark's time;
        // the other three appear as counters.
        state.SetIterationTime(first / 1000);
    }
    const auto [bare, bareNodes] = bareWalkOfFrames(n);
    state.counters["first_ms"] = first;
    state.counters["extension_ms"] = extension;
    state.counters["copy_ms"] = copy;
    state.counters["uncached_2_N_ms"] = uncached;
    state.counters["result_size"] = double(size);
    state.counters["bare_walk_ms"] = bare;
    state.counters["bare_walk_nodes"] = double(bareNodes);
    reportRun(state);
}
BENCHMARK_CAPTURE(BM_Refresh, frameStatistics, Query::frameStatistics)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, mergedTree, Query::mergedTree)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, mergedTreeHidden, Query::mergedTreeHidden)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, invertedTreeWithCallers, Query::invertedTreeWithCallers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, invertedSamplerTreeWithCallers, Query::invertedSamplerTreeWithCallers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, allocations, Query::allocations)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, liveObjects, Query::liveObjects)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, deallocations, Query::deallocations)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Refresh, traces, Query::traces)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Searches that find nothing and so cover the whole run, beside a bare walk over every node and sample.
void BM_WorstCaseSearches(benchmark::State& state)
{
    TelemetryDataBase& database = benchRun().database;
    FindTextMatcher& matcher = findTextMatcherOf(database);
    double text = 0, missing = 0, metric = 0;
    int32_t missingFound = 0;
    for (auto _ : state) {
        // Set before the clock starts, so preparing the pattern is not part of the search time.
        matcher.setPattern("no such text anywhere");
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(findFrameContainingText(database, matcher, 0, false, false, nullptr));
        text = millisecondsSince(start);
        start = Clock::now();
        // The frame found is kept and reported beside the time, so a reader can tell whether the
        // search went through the run or stopped at a hit.
        missingFound = findFrameWithMissingSamples(database, 0);
        missing = millisecondsSince(start);
        start = Clock::now();
        // The search takes an interned name, so the name is entered in the run's string table
        // first; that one step falls within the timed part.
        benchmark::DoNotOptimize(findFrameContainingMetric(database, 0, internString(database.strings, "no.such.metric")));
        metric = millisecondsSince(start);
        state.SetIterationTime(text / 1000);
    }
    MetricForest& forest = database.forest;
    uint64_t nodes = 0;
    Clock::time_point start = Clock::now();
    uint64_t sum = bareWalk(forest, 0, forest.getTopLevelCount() - 1, nodes);
    // Index 0 is left out here and in the sample count below, so both speak of the same entries.
    for (uint32_t i = 1; i < database.samples.size(); ++i) {
        const Sample& sample = database.samples.at(i);
        // A stack is stored as its length followed by that many entries. With stackIndex 10 and a
        // length of 3, the loop reads 11, 12 and 13.
        const uint32_t length = database.stacks.at(sample.stackIndex);
        for (uint32_t k = 1; k <= length; ++k)
            sum += database.stacks.at(sample.stackIndex + k);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["text_none_ms"] = text;
    state.counters["missing_samples_ms"] = missing;
    state.counters["missing_samples_frame"] = missingFound;
    state.counters["metric_none_ms"] = metric;
    state.counters["bare_walk_nodes_samples_ms"] = millisecondsSince(start);
    state.counters["nodes"] = double(nodes);
    state.counters["samples"] = double(database.samples.size() - 1);
    reportRun(state);
}
BENCHMARK(BM_WorstCaseSearches)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The last frame a refresh asks for: the last complete one but one.
int32_t lastQueriedFrame(RunList& list, uint32_t id)
{
    // The shared lock is held just for reading the count. Frames may arrive before the caller
    // locks again, so the result is a lower bound of what can be asked for by then.
    const RunGuard guard(id, false, list);
    // Of 100 frames, numbered 0 to 99, this gives 97: 99 is still open and 98 is the last complete
    // one.
    return guard.run()->database->getFrameCount() - 3;
}

// Runs the query over the whole run under the guard's run lock as the script query does: the sampler
// tree is finished with the lock released. The time the lock was held.
double lockHeldByQuery(RunGuard& guard, Query query)
{
    TelemetryDataBase& database = *guard.run()->database;
    const Clock::time_point start = Clock::now();
    // Read again under this lock, so it may lie beyond the frame up to which the caller has caught
    // up the sample tree; the aggregation below covers the rest.
    const int32_t last = database.getFrameCount() - 3;
    if (query != Query::invertedSamplerTreeWithCallers) {
        runQuery(database, query, 0, last);
        return millisecondsSince(start);
    }
    AggregationContext context(database);
    AggregationRequest request;
    request.lastFrame = last;
    std::unique_ptr<AggregateMetricForest> tree =
        aggregateSampleTree(context, database, request, false, AllocationMode::allocations);
    // Taken before the pause, so the finishing below does not count as time under the lock.
    const double held = millisecondsSince(start);
    // From here the writer may append, so nothing below may touch the database; finishSampleTree
    // is given only the tree and the form. Declared after the context, the pause ends before the
    // context is destroyed.
    const RunLockPause pause(guard);
    SampleTreeForm form;
    form.inverted = form.withCallers = true;
    benchmark::DoNotOptimize(finishSampleTree(std::move(tree), form));
    return held;
}

// A writer appends a frame per millisecond, each under the exclusive lock, while the panels'
// refresh runs its queries under the shared lock every quarter second: the longest any query holds
// the lock, and the longest the writer waits for it.
void BM_LockHeldWhileFramesArrive(benchmark::State& state)
{
    constexpr int32_t startFrames = 20000;
    constexpr int32_t appended = 6000;
    RunList list;
    uint32_t id;
    {
        // The braces end the list's guard before a RunGuard is made on the same list.
        RunListGuard guard(true, list);
        id = guard.list().addRun();
    }
    // The guard is a temporary and ends with this statement. The first 20,000 frames are fed
    // without a lock, which works because no other thread exists yet; later the feeder is used
    // only by the writer, under the exclusive lock.
    Run* run = RunGuard(id, true, list).run();
    bench::RunFeeder feeder(*run->database, queryShape());
    feeder.feed(startFrames);
    std::map<Query, double> longest;
    double longestWait = 0;  // the writer's, read once it has ended
    std::atomic<bool> writing{true};
    uint64_t refreshes = 0;
    double longestWarm = 0;  // once the first refresh has filled the caches
    for (auto _ : state) {
        // The thread works on this function's locals by reference, so it has to be joined before
        // they go out of scope.
        std::thread writer([&] {
            for (int32_t i = 0; i < appended; ++i) {
                // Taken before the guard is made: the time until the guard stands is the wait for
                // the lock.
                const Clock::time_point asked = Clock::now();
                {
                    RunGuard guard(id, true, list);
                    longestWait = std::max(longestWait, millisecondsSince(asked));
                    feeder.feed(1);
                }
                // Sleeps outside the inner braces, with the lock free for the queries. The 6,000
                // sleeps make the writer last at least six seconds, time for about 24 refreshes if
                // the queries took none.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            writing = false;
        });
        // The flag is tested between refreshes only, so a refresh under way when the writer ends
        // still runs to its end.
        while (writing) {
            for (const Query query : {Query::frameStatistics, Query::mergedTree, Query::mergedTreeHidden,
                                      Query::invertedTreeWithCallers, Query::invertedSamplerTreeWithCallers,
                                      Query::allocations, Query::traces}) {
                // As the script query does: the whole-run sample tree first, a block of frames per lock.
                if (query == Query::invertedSamplerTreeWithCallers)
                    catchUpWholeRunSamples(list, id, lastQueriedFrame(list, id));
                // A guard for each query, not one for the whole refresh, so the writer can get in
                // between two queries.
                RunGuard guard(id, false, list);
                const double held = lockHeldByQuery(guard, query);
                longest[query] = std::max(longest[query], held);
                if (refreshes > 0)
                    longestWarm = std::max(longestWarm, held);
            }
            ++refreshes;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        writer.join();
        // A fixed value to satisfy manual timing; the results are in the counters.
        state.SetIterationTime(1);
    }
    // In the order of the Query values. The loop above leaves out liveObjects and deallocations;
    // their names stay so that the index of traces still fits.
    const char* names[] = {"statistics_ms", "merged_ms", "merged_hidden_ms", "inverted_callers_ms",
                           "sampler_inverted_callers_ms", "allocations_ms", "live_ms", "deallocations_ms", "traces_ms"};
    for (const auto& [query, milliseconds] : longest)
        state.counters[names[int(query)]] = milliseconds;
    state.counters["warm_longest_ms"] = longestWarm;
    state.counters["writer_longest_wait_ms"] = longestWait;
    state.counters["refreshes"] = double(refreshes);
    state.counters["frames_at_end"] = startFrames + appended;
}
// The body relies on the single iteration: the writing flag is not set back to true, and the frame
// total counts one round of appending.
BENCHMARK(BM_LockHeldWhileFramesArrive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}
