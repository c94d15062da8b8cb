// Database builder throughput in records per second, and bytes of database per record beside the record sizes.
#include "telemetry/database/DatabaseRecords.h"
#include "telemetry/database/MetricNode.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/database/ValueCell.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace telemetry;

namespace {

constexpr uint64_t frameLength = 16000;
// The records come without a stream; the bytes that would have carried them bound its samples.
constexpr uint64_t streamBytes = uint64_t(1) << 40;

// One run's names, interned before the clock starts, as the parser targets hand them over.
struct Names {
    explicit Names(TelemetryDataBase& db)
        : enter(internString(db.strings, ".enter")),
          ticks(internString(db.strings, ".sampler.nextSampleTicks")),
          nextTime(internString(db.strings, ".sampler.nextSampleTime")),
          sample(internString(db.strings, ".sampler.sample")),
          newObject(internString(db.strings, ".memory.newObject"))
    {
        for (uint32_t i = 0; i < 64; ++i)
            functions.push_back(internString(db.strings, "pkg::Class" + std::to_string(i) + "/method"));
        for (uint32_t i = 0; i < 8; ++i)
            values.push_back(internString(db.strings, ".mem.value" + std::to_string(i)));
    }

    // Interned ids rather than text, so the timed feeds do no string work.
    uint32_t enter, ticks, nextTime, sample, newObject;
    std::vector<uint32_t> functions;
    std::vector<uint32_t> values;
};

// Per frame: 10 groups of an outer span enclosing two inner ones, sent inner first.
uint64_t feedSpans(TelemetryDataBaseBuilder& builder, const Names& names, uint32_t frame)
{
    for (uint32_t group = 0; group < 10; ++group) {
        // The base stays below 60, so base + 2 is at most 61 and within the 64 functions. Frame 59
        // starts with functions 59, 60 and 61.
        const uint32_t base = (frame + group * 3) % 60;
        builder.addSpan(names.functions[base + 1], 300, 400);
        builder.addSpan(names.functions[base + 2], 300, 400);
        // The last arguments of a group, 400 + 400 + 200, add up to the 1000 of the outer span.
        builder.addSpan(names.functions[base], 1000, 200);
    }
    return 30;
}

uint64_t feedValues(TelemetryDataBaseBuilder& builder, const Names& names, uint32_t frame)
{
    for (uint32_t i = 0; i < 30; ++i)
        builder.addIntValue(names.values[i % names.values.size()], int32_t(frame + i));
    return 30;
}

// 16 ticks of one 24-deep stack per frame.
uint64_t feedSamples(TelemetryDataBaseBuilder& builder, const Names& names, uint32_t frame)
{
    uint32_t stack[24];
    for (uint32_t i = 0; i < 24; ++i)
        stack[i] = 1 + (frame * 7 + i) % 500;
    builder.addIntValue(names.ticks, 16);
    // Keeps the low 29 bits of the time. A run of 40,000 frames passes that limit: for frame 33554
    // the time is 536,880,000 and the value sent is 9,088.
    builder.addIntValue(names.nextTime, int32_t((uint64_t(frame + 1) * frameLength) & 0x1FFFFFFF));
    builder.addUintArrayValue(names.sample, stack, 24);
    // Counts the 16 ticks as records, not the three calls that deliver them. Tick count and next
    // time are sent before the stack.
    return 16;
}

// One struct is reused, with time, id and stack set anew for each record. Ids do not repeat within
// a run: frame 2, i = 5 gives time 32005, id 65 and stack 1.
uint64_t feedAllocations(TelemetryDataBaseBuilder& builder, const Names& names, uint32_t frame)
{
    ObjectAllocationMetricData allocation;
    allocation.type = names.functions[0];
    allocation.size = 64;
    for (uint32_t i = 0; i < 30; ++i) {
        allocation.time = uint64_t(frame) * frameLength + i;
        allocation.id = uint64_t(frame) * 30 + i;
        allocation.stackId = int32_t(i % 4);
        builder.addMemoryMetricData(names.newObject, allocation);
    }
    return 30;
}

using Feed = uint64_t (*)(TelemetryDataBaseBuilder&, const Names&, uint32_t);

// Whole runs of state.range(0) frames; the database's growth over an empty one is divided among the
// records, so a run fills several blocks of the store it measures.
void runFrames(benchmark::State& state, Feed feed, double recordBytes)
{
    const uint32_t framesPerRun = uint32_t(state.range(0));
    uint64_t records = 0;
    double bytesPerRecord = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<TelemetryDataBase>(0);
        const Names names(*db);
        // Taken after the names are interned, so their memory is not charged to the records.
        const uint64_t emptyBytes = db->reportMemory(nullptr);
        uint64_t runRecords = 0;
        state.ResumeTiming();
        {
            TelemetryDataBaseBuilder builder(*db, false);
            builder.setReceivedBytes(streamBytes);
            for (uint32_t frame = 0; frame < framesPerRun; ++frame) {
                builder.addTime(names.enter, frameLength - 6000);
                // With feedSpans this makes 31 records per frame, 124,000 for a run of 4,000
                // frames.
                runRecords += 1 + feed(builder, names, frame);
            }
            // A closing time after the last frame; it is not counted as a record.
            builder.addTime(names.enter, 0);
        }
        state.PauseTiming();
        // Overwritten by each iteration, so the counter shows the last run, whereas records adds
        // up over all of them.
        bytesPerRecord = double(db->reportMemory(nullptr) - emptyBytes) / double(runRecords);
        records += runRecords;
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(records));
    state.counters["records_per_second"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    state.counters["db_bytes_per_record"] = bytesPerRecord;
    state.counters["record_bytes"] = recordBytes;
}

}

static void BM_BuilderSpans(benchmark::State& state)
{
    runFrames(state, feedSpans, sizeof(Metric));
}
BENCHMARK(BM_BuilderSpans)->Arg(4000)->Unit(benchmark::kMillisecond);

static void BM_BuilderIntValues(benchmark::State& state)
{
    // An integer value is set against a metric and a value cell together. The measured average
    // also includes the frame's addTime record, here one in 31.
    runFrames(state, feedValues, sizeof(Metric) + sizeof(ValueCell));
}
BENCHMARK(BM_BuilderIntValues)->Arg(4000)->Unit(benchmark::kMillisecond);

static void BM_BuilderSamples(benchmark::State& state)
{
    // Of the 17 records counted per frame 16 are samples, so the measured bytes per record mix in
    // a small share of frame times.
    runFrames(state, feedSamples, sizeof(Sample));
}
BENCHMARK(BM_BuilderSamples)->Arg(40000)->Unit(benchmark::kMillisecond);

static void BM_BuilderAllocations(benchmark::State& state)
{
    runFrames(state, feedAllocations, sizeof(AllocationRecord));
}
BENCHMARK(BM_BuilderAllocations)->Arg(40000)->Unit(benchmark::kMillisecond);
