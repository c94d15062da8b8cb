// Speed of string interning beside a standard hash map, of span insertion, and the forest's bytes per span.
#include "telemetry/database/MetricNode.h"
#include "telemetry/database/StringPool.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace telemetry;

namespace {

// Distinct names laid out in one buffer, so that only interning is measured.
class NameList {
public:
    // The method number is i itself, which keeps the names distinct: i = 100 gives
    // "pkg3::Class14/method100".
    explicit NameList(uint32_t count)
    {
        // The longest name a 32-bit i can give has 38 characters, so it fits with its terminator
        // and the returned length is what was really written.
        char name[40];
        for (uint32_t i = 0; i < count; ++i) {
            const int length = std::snprintf(name, sizeof name, "pkg%u::Class%u/method%u", i % 97, i / 7, i);
            offsets.push_back(uint32_t(text.size()));
            text.append(name, size_t(length));
        }
        // One closing offset past the last name, so that operator[] can take every length as the
        // difference of two neighbours. An empty list holds just this entry.
        offsets.push_back(uint32_t(text.size()));
    }
    // The view points into the list's own buffer and is valid only while the list lives. Name 0,
    // "pkg0::Class0/method0", spans offsets 0 to 20.
    std::string_view operator[](size_t i) const
    {
        return std::string_view(text).substr(offsets[i], offsets[i + 1] - offsets[i]);
    }
    size_t size() const { return offsets.size() - 1; }

private:
    std::string text;
    std::vector<uint32_t> offsets;
};

}

// New names: the per-item time should not grow from 1M to 5M strings.
static void BM_InternDistinct(benchmark::State& state)
{
    const NameList names(uint32_t(state.range(0)));
    for (auto _ : state) {
        // A fresh pool in each iteration makes every name new. Its destruction at the end of the
        // loop body is timed as well.
        StringPool pool;
        for (size_t i = 0; i < names.size(); ++i)
            benchmark::DoNotOptimize(internString(pool, names[i]));
        state.counters["buckets"] = pool.bucketCount();
        state.counters["strings_per_bucket"] = double(pool.count()) / pool.bucketCount();
        state.counters["pool_bytes_per_string"] = double(pool.memoryUse()) / pool.count();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_InternDistinct)->Arg(1000000)->Arg(5000000)->Unit(benchmark::kMillisecond);

// Names already in a full pool, the common case while decoding.
static void BM_InternExisting(benchmark::State& state)
{
    const NameList names(uint32_t(state.range(0)));
    StringPool pool;
    for (size_t i = 0; i < names.size(); ++i)
        internString(pool, names[i]);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(internString(pool, names[next]));
        // The stride shares no factor with 1,000,000 or 5,000,000, so every name is visited once
        // before any repeats, and neighbouring lookups lie far apart in the buffer. With 1,000,000
        // names, index 997794 is followed by 5713.
        next = (next + 7919) % names.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_InternExisting)->Arg(1000000)->Arg(5000000);

// The yardstick of BM_InternExisting: the same names looked up in a standard hash map.
static void BM_HashMapExisting(benchmark::State& state)
{
    const NameList names(uint32_t(state.range(0)));
    // The keys are views into the buffer of names, which is declared first and so outlives the
    // map.
    std::unordered_map<std::string_view, uint32_t> map;
    for (size_t i = 0; i < names.size(); ++i)
        map.emplace(names[i], uint32_t(i + 1));
    size_t next = 0;
    for (auto _ : state) {
        // The result of find is used unchecked because every name was inserted above.
        benchmark::DoNotOptimize(map.find(names[next])->second);
        next = (next + 7919) % names.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_HashMapExisting)->Arg(1000000)->Arg(5000000);

// Frames of nested spans with a value each, as the builder replays them.
static void BM_SpanInsertion(benchmark::State& state)
{
    const uint32_t spans = uint32_t(state.range(0));
    for (auto _ : state) {
        TelemetryDataBase db(0);
        MetricForest& forest = db.forest;
        uint32_t names[8];
        // The distance of the reference from the array's start is its index, so the fourth entry
        // becomes "pkg::Class/method3".
        for (uint32_t& name : names)
            name = internString(db.strings, "pkg::Class/method" + std::to_string(&name - names));
        const uint32_t valueName = internString(db.strings, ".mem.used");
        uint64_t time = 0;
        // Each round opens one outer span and three children, hence the step of 4. The span count
        // must be a multiple of 4 for the item rate to be exact.
        for (uint32_t i = 0; i < spans; i += 4) {
            forest.openSpan(time++, names[0], false);
            for (uint32_t child = 1; child < 4; ++child) {
                // As i is a multiple of 4, the children take names 1, 2, 3 in one round and 5, 6,
                // 7 in the next.
                forest.openSpan(time++, names[(i + child) % 8], false);
                forest.addIntValue(valueName, int32_t(i), time);
                // Time never runs backwards: in the first round the children cover 1 to 5, 5 to 9
                // and 9 to 13, the outer span covers 0 to 13, and the next round opens at 14.
                forest.closeSpan(time += 3);
            }
            forest.closeSpan(time++);
        }
        benchmark::DoNotOptimize(forest.topLevel.back());
        const double nodes = double(forest.nodes.size() - 1);
        state.counters["nodes"] = nodes;
        state.counters["estimate_bytes_per_node"] = double(forest.memoryEstimate()) / nodes;
        // Counts whole blocks, so the unused slots of the last block are included.
        state.counters["page_bytes_per_node"] =
            double(forest.nodes.blockCount()) * MetricForest::NodeStore::blockSize * sizeof(Metric) / nodes;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * spans);
}
BENCHMARK(BM_SpanInsertion)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Plain spans only: bytes per span is the node size plus the top-level entry.
static void BM_PlainSpanBytes(benchmark::State& state)
{
    const uint32_t spans = uint32_t(state.range(0));
    for (auto _ : state) {
        TelemetryDataBase db(0);
        MetricForest& forest = db.forest;
        const uint32_t name = internString(db.strings, ".rend.x");
        // This outer span encloses all the others and is the first of the count, which is why the
        // loop starts at 1.
        forest.openSpan(0, name, false);
        for (uint32_t i = 1; i < spans; ++i) {
            forest.openSpan(i, name, false);
            // Opens and closes at the same time, so the children have no length and follow each
            // other in order.
            forest.closeSpan(i);
        }
        forest.closeSpan(spans);
        state.counters["bytes_per_span"] =
            double(forest.nodes.blockCount()) * MetricForest::NodeStore::blockSize * sizeof(Metric) / spans;
        state.counters["estimate_bytes_per_span"] = double(forest.memoryEstimate()) / spans;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * spans);
}
BENCHMARK(BM_PlainSpanBytes)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
