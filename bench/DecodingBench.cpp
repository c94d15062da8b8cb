// Decoding speed of the Nolt 3 stream reader on a realistic telemetry mix, beside a bare scan and a plain memcpy.
#include "bench/support/FullPathFeed.h"
#include "bench/support/NoltBareScan.h"
#include "bench/support/RandomMetrics.h"
#include "telemetry/database/StringPool.h"
#include "telemetry/decoding/NoltStreamReader.h"
#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using namespace telemetry;

namespace {

constexpr size_t kPieceSize = 50000;

struct GeneratedStream {
    std::vector<uint8_t> bytes;
    uint64_t objects = 0;
};

// About 60 % spans, 25 % values, 10 % times and 5 % string values under names never seen before.
GeneratedStream generateStream(size_t objects)
{
    bench::RandomMetrics metrics(2024, {60, 85, 95, ".enter", 0, 20000});
    testing::NoltStreamEncoder enc;
    enc.versionObject(3);
    for (size_t i = 0; i < objects; ++i) {
        metrics.append(enc, [i](testing::NoltStreamEncoder& stringValue) {
            stringValue.object(".value", {"name", "value"})
                .string(".trace.event." + std::to_string(i))
                .string("message number " + std::to_string(i) + " from the runtime");
        });
    }
    return {enc.take(), objects + 1};
}

const GeneratedStream& realisticStream()
{
    static const GeneratedStream stream = generateStream(1000000);
    return stream;
}

// Interns names as the dispatcher does and counts objects; routes nothing further.
class CountingSink final : public INOLTParserTarget {
public:
    uint64_t objects = 0;
    uint32_t nameToId(std::string_view name) override { return internString(strings_, name); }
    void onNull() override {}
    void onBoolean(bool) override {}
    void onInteger(int32_t value) override { benchmark::DoNotOptimize(value); }
    void onDouble(double value) override { benchmark::DoNotOptimize(value); }
    void onString(uint32_t) override {}
    void onDate(double) override {}
    void beginObject(uint32_t) override {}
    void setField(uint32_t) override {}
    void endObject() override { ++objects; }
    void onByteArray(const uint8_t* bytes, uint32_t) override { benchmark::DoNotOptimize(bytes); }
    void onUintVector(UintVectorRef) override {}
    void onDoubleVector(std::unique_ptr<double[]>, uint32_t) override {}

private:
    StringPool strings_;
};

void reportRates(benchmark::State& state, size_t bytes, uint64_t objects)
{
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["objects/s"] = benchmark::Counter(double(objects) * double(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
}

void decodeInPieces(benchmark::State& state, const std::vector<uint8_t>& bytes, uint64_t& objects)
{
    for (auto _ : state) {
        CountingSink sink;
        NoltStreamReader reader(sink);
        for (size_t at = 0; at < bytes.size(); at += kPieceSize)
            reader.feed(bytes.data() + at, std::min(kPieceSize, bytes.size() - at));
        objects = sink.objects;
    }
}

void BM_ReaderRealisticMix(benchmark::State& state)
{
    const GeneratedStream& stream = realisticStream();
    uint64_t objects = 0;
    decodeInPieces(state, stream.bytes, objects);
    if (objects != stream.objects)
        state.SkipWithError("object count differs from the generated stream");
    reportRates(state, stream.bytes.size(), stream.objects);
}

// The speed limit of the format: the same bytes walked value by value, nothing built.
void BM_BareScanRealisticMix(benchmark::State& state)
{
    const GeneratedStream& stream = realisticStream();
    uint64_t objects = 0;
    for (auto _ : state)
        objects = bench::NoltBareScan(stream.bytes.data(), stream.bytes.size()).run();
    if (objects != stream.objects)
        state.SkipWithError("object count differs from the generated stream");
    reportRates(state, stream.bytes.size(), stream.objects);
}

void BM_MemcpyRealisticMix(benchmark::State& state)
{
    const GeneratedStream& stream = realisticStream();
    std::vector<uint8_t> target(stream.bytes.size());
    for (auto _ : state) {
        for (size_t at = 0; at < stream.bytes.size(); at += kPieceSize)
            std::memcpy(target.data() + at, stream.bytes.data() + at, std::min(kPieceSize, stream.bytes.size() - at));
        benchmark::ClobberMemory();
    }
    reportRates(state, stream.bytes.size(), stream.objects);
}

// Queue, reader, dispatcher, targets and builder into a fresh run database, as a live connection
// feeds them: each piece is queued, taken out again and decoded.
void BM_FullPathRealisticMix(benchmark::State& state)
{
    const GeneratedStream& stream = realisticStream();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::feedFullPath(stream.bytes, kPieceSize));
    reportRates(state, stream.bytes.size(), stream.objects);
}

// One byte array of the given MiB, carried across pieces until it is whole, by a new reader each time
// (its buffers are touched for the first time).
void BM_ReaderOneLargeValue(benchmark::State& state)
{
    testing::NoltStreamEncoder enc;
    enc.byteArray(std::vector<uint8_t>(size_t(state.range(0)) << 20, 0x5a));
    const std::vector<uint8_t> bytes = enc.take();
    uint64_t objects = 0;
    decodeInPieces(state, bytes, objects);
    reportRates(state, bytes.size(), 1);
}

}

BENCHMARK(BM_BareScanRealisticMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyRealisticMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderRealisticMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPathRealisticMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderOneLargeValue)->Arg(16)->Arg(64)->Arg(120)->Unit(benchmark::kMillisecond);
