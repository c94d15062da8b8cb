// Live capture over loopback: telemetry streamed by concurrent connections into capture files and run databases.
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/Server.h"
#include "telemetry/capture/Worker.h"
#include "telemetry/capture/tests/support/FakeRuntime.h"
#include "telemetry/capture/tests/support/TelemetryStreams.h"
#include "telemetry/database/RunList.h"

#include "platform/fileops/StreamChecksum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace telemetry;

namespace {

// Answers each callback by doing nothing, and a request for client configuration with an empty
// string, so that the benchmark needs no script or dialogs.
class Discard final : public MainThreadPumpHandlers {
public:
    void notifyScriptNewRun(std::int32_t) override {}
    void notifyScriptTelemetryListeners(std::int32_t, const char*, const TelemetryEventValue&) override {}
    std::string requestClientConfigFromScript() override { return {}; }
    void showSeriousErrorDialog() override {}
    void reportLocalizedError(const std::string&) override {}
    void notifyScriptUnitTestException(const std::string&) override {}
};

// Each of state.range(0) connections streams the same 20 MB stream in 64 KiB writes.
void BM_CaptureOverLoopback(benchmark::State& state)
{
    const auto connections = static_cast<int>(state.range(0));
    const testing::GeneratedStream stream = testing::makeTelemetryStream(700000, 1, false);
    // The handlers are in place before the server starts, so no connection can produce an event
    // without them.
    installMainThreadPumpHandlers(std::make_shared<Discard>());
    Server server(0, false, &Worker::start);
    server.start();
    // The clients use the port the server reports once it is listening, so none of them connects
    // too early.
    const std::uint16_t port = server.waitUntilListening();
    for (auto _ : state) {
        std::vector<std::thread> runtimes;
        for (int i = 0; i < connections; ++i)
            runtimes.emplace_back([&] {
                testing::FakeRuntime runtime(port);
                runtime.stream(stream.bytes, 1, 65536);
            });
        for (std::thread& runtime : runtimes)
            runtime.join();
        // Joining shows that the clients have finished sending; this waits for the receiving side,
        // so its work falls inside the timing.
        Worker::waitForAllConnections();
        state.PauseTiming();
        // Clearing up between iterations is not timed: the pump is drained, then the runs are
        // closed so that they do not pile up. The inner block ends the guard before the next
        // connections start.
        drainMainThreadPump();
        {
            RunListGuard guard(true);
            guard.list().closeAllRuns();
        }
        state.ResumeTiming();
    }
    server.stop();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * connections
                            * static_cast<int64_t>(stream.bytes.size()));
    state.counters["streamBytes"] = static_cast<double>(stream.bytes.size());
}

// What a capture adds to each byte it writes: the checksum of its pieces, beside copying the bytes once.
template <typename Take>
void takeInWrites(benchmark::State& state, Take take)
{
    const testing::GeneratedStream stream = testing::makeTelemetryStream(700000, 1, false);
    for (auto _ : state)
        for (std::size_t at = 0; at < stream.bytes.size(); at += 65536)
            take(stream.bytes.data() + at, std::min<std::size_t>(65536, stream.bytes.size() - at));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.bytes.size()));
}

void BM_CaptureChecksum(benchmark::State& state)
{
    // One checksum runs on through all iterations. Reading its value after the loop keeps the
    // compiler from dropping the work.
    platform::StreamChecksum checksum(true);
    takeInWrites(state, [&](const std::uint8_t* bytes, std::size_t count) { checksum.add(bytes, count); });
    benchmark::DoNotOptimize(checksum.value());
}

void BM_CopyBaseline(benchmark::State& state)
{
    // Holds exactly one piece, the most takeInWrites hands over, and each copy overwrites the one
    // before.
    std::vector<std::uint8_t> copy(65536);
    takeInWrites(state, [&](const std::uint8_t* bytes, std::size_t count) {
        std::memcpy(copy.data(), bytes, count);
        benchmark::ClobberMemory();
    });
}

// Wall time is used because the work runs on other threads, which the benchmark thread's CPU time
// would not show.
BENCHMARK(BM_CaptureOverLoopback)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureChecksum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMillisecond);

}
