// A 3D-heavy stream decoded in 3D standby, every call collapsed, beside the same stream recorded, in the same run:
// commands a second and the bytes of the command arenas. Then the exit's flush beside replaying what it handed over
// into a fresh context. The stream is the seeded heavy 1920x1080 frame (bench/support/HeavyFrameCommands) followed
// by frames of its states and 200 draws, each re-uploading a texture level and part of the vertex buffer.
#include "bench/support/HeavyFrame.h"
#include "bench/support/HeavyFrameCommands.h"
#include "quelt3d/ReplayContext.h"
#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"
#include "telemetry/threed/CommandArena.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace quelt3d::commands;

// Decodes one synthetic stream with standby on or off and then looks at what leaving standby costs
// and produces. The stream is built once and shared, and each decoding feeds it to a fresh
// database and builder, so no run sees the state of another. The flush and the replay both start
// from a standby decoding, since the commands they count and replay are read from the database
// after exitThreeDStandby has run.
constexpr std::uint32_t kSeed = 20261213;
constexpr int kFrames = 30;
constexpr std::size_t kPieceSize = 50000;

// Decides what the later frames leave out. A type not listed counts as a state or a draw and is
// repeated in each frame, so a new creating or uploading command has to be added here.
bool isResourceCall(CommandType type)
{
    switch (type) {
    case CommandType::Cmd_Quelt3D_requestContext3D:
    case CommandType::Cmd_Context3D_configureBackBuffer:
    case CommandType::Cmd_Context3D_createProgram:
    case CommandType::Cmd_Program3D_upload:
    case CommandType::Cmd_Context3D_createVertexBuffer:
    case CommandType::Cmd_VertexBuffer3D_upload:
    case CommandType::Cmd_Context3D_createIndexBuffer:
    case CommandType::Cmd_IndexBuffer3D_upload16:
    case CommandType::Cmd_Context3D_createTexture:
    case CommandType::Cmd_Texture3D_upload:
        return true;
    default:
        return false;
    }
}

struct Stream {
    std::vector<std::uint8_t> bytes;
    std::uint64_t calls = 0;
};

const Stream& heavyStream()
{
    static const Stream stream = [] {
        const threed::bench::CommandList frame = threed::bench::heavyFrameCommands(threed::bench::makeHeavyFrame(kSeed));
        quelt3d::testing::CaptureWriter capture;
        capture.playerVersion(17).markedFrame();
        for (const auto& command : frame)
            capture.write(*command);
        // Both point into commands owned by the frame, which lives until the stream is finished.
        // The frame must contain at least one upload of each kind, as both pointers are
        // dereferenced in the loop below.
        const Cmd_Texture3D_upload* level = nullptr;
        const Cmd_VertexBuffer3D_upload* vertices = nullptr;
        for (const auto& command : frame) {
            if (!level)
                level = dynamic_cast<const Cmd_Texture3D_upload*>(command.get());
            if (!vertices)
                vertices = dynamic_cast<const Cmd_VertexBuffer3D_upload*>(command.get());
        }
        // Starts at 1 because the full frame above is the first; 29 shorter ones follow.
        for (int i = 1; i < kFrames; ++i) {
            capture.markedFrame();
            capture.write(*level);
            Cmd_VertexBuffer3D_upload part = *vertices;  // shares its source's buffer: handed back before it goes
            part.numVertices = std::min<std::uint32_t>(part.numVertices, 1000);
            // The size has to follow the reduced vertex count: 1,000 vertices of 32 bytes give
            // 32,000.
            part.dataSize = std::int32_t(part.numVertices * part.bytesPerVertex);
            capture.write(part);
            part.src = nullptr;
            for (const auto& command : frame)
                if (!isResourceCall(command->getType()))
                    capture.write(*command);
        }
        // A marker after the thirtieth frame, 31 in all, so the last frame is followed by one like
        // the others.
        capture.markedFrame();
        return Stream{capture.bytes(), capture.calls()};
    }();
    return stream;
}

// The builder is made on the database, so the order matters: members are destroyed in reverse, the
// builder first. Both live on the heap, so their addresses stay the same when a Decoded is
// returned or moved.
struct Decoded {
    std::unique_ptr<telemetry::TelemetryDataBase> database = std::make_unique<telemetry::TelemetryDataBase>(0);
    std::unique_ptr<telemetry::TelemetryDataBaseBuilder> builder;
};

Decoded decode(bool standby)
{
    Decoded decoded;
    decoded.builder = std::make_unique<telemetry::TelemetryDataBaseBuilder>(*decoded.database, standby);
    telemetry::TelemetryStreamDecoder decoder(decoded.database->strings, *decoded.builder);
    const std::vector<std::uint8_t>& bytes = heavyStream().bytes;
    // Feeds the bytes in pieces as they might arrive, without regard to where a command ends. A
    // stream of 120,000 bytes goes in as 50,000, 50,000 and 20,000.
    for (std::size_t at = 0; at < bytes.size(); at += kPieceSize)
        decoder.feed(bytes.data() + at, std::min(kPieceSize, bytes.size() - at));
    decoder.finish();
    return decoded;
}

void runDecoding(benchmark::State& state, bool standby)
{
    std::uint64_t arenaBytes = 0;
    for (auto _ : state) {
        Decoded decoded = decode(standby);
        std::ostringstream ignored;
        // Adds the database's arena to the figure returned by the builder's report, so memory held
        // on either side counts; the report's text is thrown away. The value left after the loop
        // is that of the last iteration.
        arenaBytes = decoded.database->commandArena.reserved() + decoded.builder->reportMemory(ignored);
    }
    // The total of calls over all iterations, which the library divides by the measured time:
    // 10,000 calls in each of 3 iterations over 2 seconds would show 15,000.
    state.counters["commands/s"] = benchmark::Counter(double(heavyStream().calls) * double(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["arena_MB"] = double(arenaBytes) / 1e6;
    state.counters["stream_MB"] = double(heavyStream().bytes.size()) / 1e6;
}

void BM_DecodedRecorded(benchmark::State& state) { runDecoding(state, false); }
void BM_DecodedInStandby(benchmark::State& state) { runDecoding(state, true); }

// The exit's flush alone, each time after a fresh standby decoding.
void BM_StandbyExitFlush(benchmark::State& state)
{
    std::uint64_t handed = 0;
    for (auto _ : state) {
        // The exit is measured once per decoding, so each iteration needs a new one, made while
        // the clock is stopped.
        state.PauseTiming();
        Decoded decoded = decode(true);
        state.ResumeTiming();
        decoded.builder->exitThreeDStandby();
        // One less than the size, to match the replay below, which starts at index 1.
        handed = decoded.database->threeDCommands.size() - 1;
    }
    state.counters["commands"] = double(handed);
}

// What the flush handed over, replayed into a fresh context.
void BM_ReplayOfTheFlushed(benchmark::State& state)
{
    // Decoded and flushed once before the loop; the replays then all read the same commands.
    Decoded decoded = decode(true);
    decoded.builder->exitThreeDStandby();
    const telemetry::TelemetryDataBase& database = *decoded.database;
    for (auto _ : state) {
        // A new context for each iteration, so that no replay meets the objects of the one before.
        // The version equals the one written into the stream.
        quelt3d::ReplayContext context(17);
        for (std::uint32_t i = 1; i < database.threeDCommands.size(); ++i) {
            try {
                // An int thrown by one command is dropped and the replay goes on with the next; an
                // exception of another type would end the benchmark.
                database.threeDCommands.at(i)->replay(context);
            } catch (int) {
            }
        }
    }
    state.counters["commands"] = double(database.threeDCommands.size() - 1);
}

}

BENCHMARK(BM_DecodedRecorded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodedInStandby)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandbyExitFlush)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReplayOfTheFlushed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
