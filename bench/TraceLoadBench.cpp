// Load speed of a large trace file: the trace loader, and telemetry-script loading one, beside a bare JSON parse of
// the same bytes.
#include "bench/support/SilentLoadHost.h"
#include "bench/support/ThreadTime.h"
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/browser/BrowserFileOpen.h"
#include "telemetry/database/RunList.h"

#include <benchmark/benchmark.h>
#include <yajl/yajl_parse.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace telemetry;

namespace {

namespace fs = std::filesystem;

constexpr int processes = 5;
constexpr int threadsPerProcess = 13;

// Events of many threads in the order a browser writes them: spans nested a few deep, complete and
// instant events with nested "args", thread names first.
class TraceWriter {
public:
    explicit TraceWriter(size_t minimumBytes) : minimumBytes_(minimumBytes) {}

    std::string generate()
    {
        text_ = "{\"traceEvents\":[\n";
        for (int pid = 1; pid <= processes; ++pid)
            for (int tid = 1; tid <= threadsPerProcess; ++tid)
                append("{\"pid\":" + std::to_string(pid * 1000) + ",\"tid\":" + std::to_string(pid * 100 + tid)
                       + ",\"ts\":0,\"ph\":\"M\",\"cat\":\"__metadata\",\"name\":\"thread_name\",\"args\":{\"name\":\"Worker "
                       + std::to_string(tid) + "\"}}");
        double ts = 1000;
        while (text_.size() < minimumBytes_) {
            const int pid = 1 + int(random_() % processes);
            const int tid = pid * 100 + 1 + int(random_() % threadsPerProcess);
            // A burst of one thread's events, as tracing buffers are flushed per thread.
            for (int event = 0; event < 40; ++event, ts += 1.5 + double(random_() % 40) / 8)
                appendEvent(pid * 1000, tid, ts, depth_[tid]);
        }
        text_.resize(text_.size() - 2);
        text_ += "\n],\"displayTimeUnit\":\"ms\",\"metadata\":{\"trace-config\":\"\",\"num-cpus\":8}}\n";
        return std::move(text_);
    }

private:
    void append(const std::string& event) { text_ += event + ",\n"; }

    void appendEvent(int pid, int tid, double ts, int& depth)
    {
        static const char* const names[] = {"StepTask", "TaskPump::StepTask", "CallScript",
                                            "script.prepare", "ReadMarkup", "ArrangeBoxes", "Paint",
                                            "EventLoop::StepTask", "RunScript", "AlarmRing"};
        static const char* const categories[] = {"outer", "viewer.timeline", "script", "layout,loading",
                                                 "off-unless-asked.viewer.timeline"};
        const std::string head = "{\"pid\":" + std::to_string(pid) + ",\"tid\":" + std::to_string(tid)
                                 + ",\"ts\":" + std::to_string(int64_t(ts)) + ",\"tts\":"
                                 + std::to_string(int64_t(ts / 3)) + ",";
        const std::string name = names[random_() % std::size(names)];
        const std::string cat = categories[random_() % std::size(categories)];
        const unsigned kind = unsigned(random_() % 10);
        if (kind < 3 && depth < 6) {
            ++depth;
            append(head + "\"ph\":\"B\",\"cat\":\"" + cat + "\",\"name\":\"" + name + "\",\"args\":{\"src_file\":\"../../core/tasks/"
                   + "task_pump.cc\",\"src_func\":\"" + name + "\"}}");
        } else if (kind < 6 && depth > 0) {
            --depth;
            append(head + "\"ph\":\"E\",\"cat\":\"" + cat + "\",\"name\":\"" + name + "\",\"args\":{}}");
        } else if (kind < 9) {
            append(head + "\"ph\":\"X\",\"cat\":\"" + cat + "\",\"name\":\"" + name + "\",\"dur\":"
                   + std::to_string(random_() % 500) + ",\"tdur\":" + std::to_string(random_() % 400)
                   + ",\"args\":{\"data\":{\"frame\":\"0x3f2a" + std::to_string(random_() % 16)
                   + "\",\"url\":\"https://example.test/app.js\",\"lineNumber\":" + std::to_string(random_() % 900)
                   + ",\"stackTrace\":[{\"functionName\":\"f\",\"columnNumber\":3}],\"beginData\":{\"frame\":"
                     "\"0x1\",\"startLine\":0}}}}");
        } else {
            append(head + "\"ph\":\"n\",\"cat\":\"" + cat + "\",\"name\":\"" + name + "\",\"id\":\"0x"
                   + std::to_string(random_() % 64) + "\",\"s\":\"t\",\"args\":{\"name\":\"step\",\"class\":"
                   + std::to_string(random_() % 8) + "}}");
        }
    }

    size_t minimumBytes_;
    std::string text_;
    std::mt19937 random_{54321};
    int depth_[processes * 100 + threadsPerProcess + 1] = {};
};

fs::path writeTrace(const char* name, size_t minimumBytes)
{
    const fs::path path = fs::temp_directory_path() / name;
    const std::string text = TraceWriter(minimumBytes).generate();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
    return path;
}

const fs::path& benchFile()
{
    static const fs::path file = writeTrace("trace-load-bench.trace", 60000000);
    return file;
}

std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Wall and processor seconds of one pass, the processor time of every thread (the loader reads ahead on one of
// its own).
struct PassTime {
    double wall = 1e9;
    double processor = 1e9;

    template <typename Pass>
    static PassTime of(Pass&& pass)
    {
        const auto start = std::chrono::steady_clock::now();
        const double processor = bench::processSecondsOf(pass);
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), processor};
    }

    void keepFastest(const PassTime& other)
    {
        wall = std::min(wall, other.wall);
        processor = std::min(processor, other.processor);
    }
};

// The bytes through yajl with no callbacks, in the loader's pieces and with its options.
void bareParse(const std::string& bytes)
{
    yajl_handle parser = yajl_alloc(nullptr, nullptr, nullptr);
    yajl_config(parser, yajl_allow_multiple_values, 1);
    constexpr size_t piece = 65536;
    for (size_t at = 0; at < bytes.size(); at += piece)
        if (yajl_parse(parser, reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                       std::min(piece, bytes.size() - at))
            != yajl_status_ok)
            std::fprintf(stderr, "bare parse failed at %zu\n", at);
    yajl_complete_parse(parser);
    yajl_free(parser);
}

PassTime load(bench::SilentLoadHost& host)
{
    const std::string path = benchFile().string();
    std::vector<int32_t> runs;
    const PassTime time = PassTime::of([&] { openTraceFile(std::u16string(path.begin(), path.end()), runs, host); });
    RunListGuard guard(true);
    for (const int32_t run : runs)
        if (run >= 0)
            guard.list().closeRun(uint32_t(run));
    return time;
}

// The bare parse and the load alternate; each counter keeps its fastest pass, in wall time and in processor
// time (which a loaded machine leaves comparable).
void BM_TraceLoadBesideBareParse(benchmark::State& state)
{
    setMemoryLimit(UINT64_MAX);
    const std::string bytes = fileBytes(benchFile());
    bench::SilentLoadHost host;
    PassTime bare;
    PassTime loaded;
    for (auto _ : state) {
        bare.keepFastest(PassTime::of([&] { bareParse(bytes); }));
        loaded.keepFastest(load(host));
        state.SetIterationTime(loaded.wall);
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
    state.counters["bare_ms"] = bare.wall * 1e3;
    state.counters["load_ms"] = loaded.wall * 1e3;
    state.counters["ratio"] = loaded.wall / bare.wall;
    state.counters["bare_cpu_ms"] = bare.processor * 1e3;
    state.counters["load_cpu_ms"] = loaded.processor * 1e3;
    state.counters["cpu_ratio"] = loaded.processor / bare.processor;
}

#ifdef TELEMETRY_SCRIPT
// The processor seconds telemetry-script reports at the start of its script (its start-up and the load of
// CAPTURE, or the start-up alone with --no-capture); a negative value when it failed.
double scriptClock(const std::string& capture)
{
    const std::string command = std::string(TELEMETRY_SCRIPT) + " " + capture + " " BENCH_SCRIPTS "/clock.lua";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1;
    return pclose(pipe) == 0 ? seconds : -1;
}

// telemetry-script with an empty script on a 100 MB trace, its start-up counted apart, beside the bare parse of
// the same bytes; each counter keeps its fastest pass in processor time.
void BM_TraceScriptBesideBareParse(benchmark::State& state)
{
    const fs::path file = writeTrace("trace-script-bench.trace", 100000000);
    const std::string bytes = fileBytes(file);
    double bare = 1e9;
    double startUp = 1e9;
    double withLoad = 1e9;
    for (auto _ : state) {
        bare = std::min(bare, bench::threadSecondsOf([&] { bareParse(bytes); }));
        const double alone = scriptClock("--no-capture");
        const double loading = scriptClock("'" + file.string() + "'");
        if (alone < 0 || loading < 0)
            state.SkipWithError("telemetry-script failed");
        startUp = std::min(startUp, alone);
        withLoad = std::min(withLoad, loading);
        state.SetIterationTime(loading);
    }
    fs::remove(file);
    state.counters["MB"] = double(bytes.size()) / 1e6;
    state.counters["bare_cpu_ms"] = bare * 1e3;
    state.counters["start_up_cpu_ms"] = startUp * 1e3;
    state.counters["load_cpu_ms"] = (withLoad - startUp) * 1e3;
    state.counters["cpu_ratio"] = (withLoad - startUp) / bare;
}
BENCHMARK(BM_TraceScriptBesideBareParse)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
#endif

}

BENCHMARK(BM_TraceLoadBesideBareParse)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
