// Load speed of a large telemetry file: the file loader beside the live full path over the same bytes,
// telemetry-dump's decoding and the telemetry-dump program with its peak memory.
#include "bench/support/FullPathFeed.h"
#include "bench/support/RandomMetrics.h"
#include "bench/support/SilentLoadHost.h"
#include "bench/support/ThreadTime.h"
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/TelemetryFileLoader.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"
#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace telemetry;

namespace {

namespace fs = std::filesystem;

// Frames of spans, values, times and the odd new string, after the version and date header.
fs::path generateFile(size_t frames)
{
    bench::RandomMetrics metrics(7, {60, 90, 98, ".gc.mark", 1, 400});
    testing::NoltStreamEncoder enc;
    enc.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
    enc.object(".value", {"name", "value"}).string(".tlm.date").number(1.5e12);
    for (size_t frame = 0; frame < frames; ++frame) {
        enc.object(".time", {"name", "delta"}).string(".enter").integer(100);
        enc.object(".value", {"name", "value"}).string(".qvx.frame").integer(int32_t(frame + 1));
        for (int metric = 0; metric < 40; ++metric) {
            metrics.append(enc, [frame](testing::NoltStreamEncoder& stringValue) {
                stringValue.object(".value", {"name", "value"})
                    .string(".trace.event")
                    .string("message " + std::to_string(frame) + " from the runtime");
            });
        }
    }
    const fs::path file = fs::temp_directory_path() / "file-load-bench.kvl";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(enc.bytes().data()), std::streamsize(enc.size()));
    return file;
}

const fs::path& benchFile()
{
    static const fs::path file = generateFile(60000);
    return file;
}

void report(benchmark::State& state)
{
    const double bytes = double(fs::file_size(benchFile()));
    state.SetBytesProcessed(int64_t(double(state.iterations()) * bytes));
    state.counters["MB"] = bytes / 1e6;
}

void BM_LoadTelemetryFile(benchmark::State& state)
{
    setMemoryLimit(UINT64_MAX);
    const std::string path = benchFile().string();
    const std::u16string widePath(path.begin(), path.end());
    bench::SilentLoadHost host;
    for (auto _ : state) {
        SimpleValueMap metadata;
        const int32_t run = loadTelemetryFile(widePath, metadata, host);
        if (run < 0)
            state.SkipWithError("the file did not load");
        state.PauseTiming();
        RunListGuard guard(true);
        guard.list().closeRun(uint32_t(run));
        state.ResumeTiming();
    }
    report(state);
}

// The file's bytes through the live full path, in a connection's pieces, with no file or run list.
void BM_FullPathOfFileBytes(benchmark::State& state)
{
    std::ifstream in(benchFile(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::feedFullPath(bytes, 50000));
    report(state);
}

// The file load and the full path over the same bytes in turns in one process, so that both meet the same heap
// and the same load on the machine; each counter keeps its fastest pass in processor time.
void BM_LoadBesideFullPath(benchmark::State& state)
{
    setMemoryLimit(UINT64_MAX);
    const std::string path = benchFile().string();
    const std::u16string widePath(path.begin(), path.end());
    std::ifstream in(benchFile(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bench::SilentLoadHost host;
    double load = 1e9;
    double full = 1e9;
    for (auto _ : state) {
        int32_t run = -1;
        load = std::min(load, bench::threadSecondsOf([&] {
            SimpleValueMap metadata;
            run = loadTelemetryFile(widePath, metadata, host);
        }));
        if (run < 0)
            state.SkipWithError("the file did not load");
        RunListGuard(true).list().closeRun(uint32_t(run));
        full = std::min(full, bench::threadSecondsOf([&] { benchmark::DoNotOptimize(bench::feedFullPath(bytes, 50000)); }));
        state.SetIterationTime(load);
    }
    report(state);
    state.counters["load_ms"] = load * 1e3;
    state.counters["full_ms"] = full * 1e3;
    state.counters["load_rate_of_full"] = full / load;
}

// What telemetry-dump does before it prints: the file through the same decoder, in the blocks it reads.
void BM_TelemetryDumpDecoding(benchmark::State& state)
{
    for (auto _ : state) {
        auto database = std::make_unique<TelemetryDataBase>(0);
        {
            TelemetryDataBaseBuilder builder(*database, false);
            TelemetryStreamDecoder decoder(database->strings, builder);
            std::ifstream in(benchFile(), std::ios::binary);
            benchmark::DoNotOptimize(decodeTelemetryStream(in, decoder, PiecePlan::asRead()));
        }
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    report(state);
}

#ifdef TELEMETRY_DUMP
// Runs telemetry-dump on the file with its output discarded; its peak resident set in bytes, 0 when it failed.
double dumpPeakBytes()
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        const std::string file = benchFile().string();
        execl(TELEMETRY_DUMP, TELEMETRY_DUMP, file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 0;
    return double(usage.ru_maxrss) * 1024;
}

// The program, its printing of the dump to a discarded output included, with its peak beside the file's size.
void BM_TelemetryDumpProgram(benchmark::State& state)
{
    double peak = 0;
    for (auto _ : state) {
        const double bytes = dumpPeakBytes();
        if (bytes == 0)
            state.SkipWithError("telemetry-dump failed");
        peak = std::max(peak, bytes);
    }
    report(state);
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_x_file"] = peak / double(fs::file_size(benchFile()));
}
BENCHMARK(BM_TelemetryDumpProgram)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif

}

BENCHMARK(BM_LoadTelemetryFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FullPathOfFileBytes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TelemetryDumpDecoding)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadBesideFullPath)->Unit(benchmark::kMillisecond)->Iterations(12)->UseManualTime();
