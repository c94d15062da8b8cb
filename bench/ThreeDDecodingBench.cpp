// Decoding a 3D-heavy stream into recorded commands, beside the same stream with 3D objects skipped.
#include "quelt3d/commands/CommandTable.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"
#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace telemetry;

namespace {

// The largest payload, 65,536 bytes, is longer than one piece, so a single value can arrive over
// several feed calls.
constexpr size_t kPieceSize = 50000;
// A multiple of the 45 kinds that CallWriter cycles through: each index % 45 comes up 400 times,
// over 180 frames.
constexpr size_t kCalls = 18000;

struct GeneratedStream {
    std::vector<uint8_t> bytes;
    uint64_t calls = 0;
};

// Every call with all of its members, one after the other; payloads cycle from 16 bytes to 64 KiB,
// and a frame starts every 100 calls.
class CallWriter {
public:
    void write(testing::NoltStreamEncoder& enc, size_t index)
    {
        // Each row of the table expands to one test that counts kind down, and the row that finds
        // it at zero writes the call and returns. Index 47 gives kind 2: the first two rows take
        // it to 1 and 0, and the third writes. The table needs at least 45 rows, or some indices
        // would write nothing and the count check in run would fail.
        size_t kind = index % 45;
        // Restarting from the index makes a call's integers independent of the calls before it:
        // call 1,234 starts with 234, then 235.
        counter_ = int32_t(index);
#define BENCH_MEMBER_NAME(member, ...) #member,
// Pastes the rule's name from the table into a method name, so each rule used there needs a value_
// method below, or this does not compile. The member list is expanded twice, for names and then
// for values, in the same order, which keeps them matched.
#define BENCH_VALUE_W(member, field, rule) value_##rule(enc);
#define BENCH_VALUE_B(member, field) enc.byteArray(nextPayload());
#define BENCH_WRITE_CALL(Call, Base, Word, Id, Method)                                                          \
    if (kind-- == 0) {                                                                                          \
        testing::valueHead(enc, ".3d.call")                                                                     \
            .object(#Call, {QUELT3D_WIRE_##Call(BENCH_MEMBER_NAME, BENCH_MEMBER_NAME)});                       \
        QUELT3D_WIRE_##Call(BENCH_VALUE_W, BENCH_VALUE_B) return;                                               \
    }
        QUELT3D_COMMANDS(BENCH_WRITE_CALL)
    }

private:
    void integer(testing::NoltStreamEncoder& enc) { enc.integer(counter_++ % 1000); }
    void value_int(testing::NoltStreamEncoder& enc) { integer(enc); }
    void value_intLow32(testing::NoltStreamEncoder& enc) { integer(enc); }
    void value_uint(testing::NoltStreamEncoder& enc) { integer(enc); }
    void value_byte(testing::NoltStreamEncoder& enc) { integer(enc); }
    void value_id(testing::NoltStreamEncoder& enc) { integer(enc); }
    void value_textureNumber(testing::NoltStreamEncoder& enc) { integer(enc); }
    void value_programNumber(testing::NoltStreamEncoder& enc) { integer(enc); }
    void value_indexBufferNumber(testing::NoltStreamEncoder& enc) { integer(enc); }
    void value_vertexBufferNumber(testing::NoltStreamEncoder& enc) { integer(enc); }
    void value_float(testing::NoltStreamEncoder& enc) { enc.number(0.25); }
    void value_boolean(testing::NoltStreamEncoder& enc) { enc.boolean(true); }

    // Unlike counter_, payload_ runs on from call to call, so the size depends on how many
    // payloads came before.
    const std::vector<uint8_t>& nextPayload()
    {
        static const std::vector<std::vector<uint8_t>> payloads = {std::vector<uint8_t>(16, 1),
            std::vector<uint8_t>(1024, 2), std::vector<uint8_t>(16384, 3), std::vector<uint8_t>(65536, 4)};
        return payloads[payload_++ % payloads.size()];
    }

    int32_t counter_ = 0;
    size_t payload_ = 0;
};

GeneratedStream generateStream()
{
    testing::NoltStreamEncoder enc;
    enc.versionObject(3);
    CallWriter writer;
    for (size_t i = 0; i < kCalls; ++i) {
        if (i % 100 == 0)
            testing::timeMetric(enc, ".enter", 16000);
        writer.write(enc, i);
    }
    return {enc.take(), kCalls};
}

const GeneratedStream& threeDStream()
{
    static const GeneratedStream stream = generateStream();
    return stream;
}

uint64_t decode(const std::vector<uint8_t>& bytes, bool skipThreeD)
{
    TelemetryDataBase database(0);
    TelemetryDataBaseBuilder builder(database, false);
    TelemetryStreamDecoder decoder(database.strings, builder);
    decoder.dispatcher().setSkipThreeDObjects(skipThreeD);
    for (size_t at = 0; at < bytes.size(); at += kPieceSize)
        decoder.feed(bytes.data() + at, std::min(kPieceSize, bytes.size() - at));
    decoder.finish();
    // The list holds one entry beyond the recorded commands, which is taken off here: the check in
    // run expects 0 after a skipped stream.
    return database.threeDCommands.size() - 1;
}

void run(benchmark::State& state, bool skipThreeD)
{
    const GeneratedStream& stream = threeDStream();
    uint64_t commands = 0;
    for (auto _ : state)
        commands = decode(stream.bytes, skipThreeD);
    // Checked after the loop, so it costs no measured time; it sees the count of the last pass.
    if (commands != (skipThreeD ? 0 : stream.calls))
        state.SkipWithError("command count differs from the generated stream");
    state.SetBytesProcessed(int64_t(state.iterations() * stream.bytes.size()));
    // Both runs count the calls in the stream, recorded or skipped, so the rates compare equal
    // input: 10 passes in 2 seconds give 90,000 a second.
    state.counters["commands/s"] =
        benchmark::Counter(double(stream.calls) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(stream.bytes.size()) / 1e6;
}

void BM_ThreeDCallsRecorded(benchmark::State& state)
{
    run(state, false);
}

void BM_ThreeDCallsSkipped(benchmark::State& state)
{
    run(state, true);
}

}

BENCHMARK(BM_ThreeDCallsRecorded)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeDCallsSkipped)->MinTime(2)->Unit(benchmark::kMillisecond);
