// Load speed of a large trace file: the trace loader beside a bare JSON parse of the same bytes.
#include "bench/support/SilentLoadHost.h"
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
constexpr size_t minimumBytes = 60000000;

// Events of many threads in the order a browser writes them: spans nested a few deep, complete and
// instant events with nested "args", thread names first.
class TraceWriter {
public:
    std::string generate()
    {
        text_ = "{\"traceEvents\":[\n";
        for (int pid = 1; pid <= processes; ++pid)
            for (int tid = 1; tid <= threadsPerProcess; ++tid)
                append("{\"pid\":" + std::to_string(pid * 1000) + ",\"tid\":" + std::to_string(pid * 100 + tid)
                       + ",\"ts\":0,\"ph\":\"M\",\"cat\":\"__metadata\",\"name\":\"thread_name\",\"args\":{\"name\":\"Worker "
                       + std::to_string(tid) + "\"}}");
        double ts = 1000;
        while (text_.size() < minimumBytes) {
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
        static const char* const names[] = {"RunTask", "ThreadControllerImpl::RunTask", "FunctionCall",
                                            "v8.compile", "ParseHTML", "UpdateLayoutTree", "Paint",
                                            "MessageLoop::RunTask", "EvaluateScript", "TimerFire"};
        static const char* const categories[] = {"toplevel", "devtools.timeline", "v8", "blink,loading",
                                                 "disabled-by-default-devtools.timeline"};
        const std::string head = "{\"pid\":" + std::to_string(pid) + ",\"tid\":" + std::to_string(tid)
                                 + ",\"ts\":" + std::to_string(int64_t(ts)) + ",\"tts\":"
                                 + std::to_string(int64_t(ts / 3)) + ",";
        const std::string name = names[random_() % std::size(names)];
        const std::string cat = categories[random_() % std::size(categories)];
        const unsigned kind = unsigned(random_() % 10);
        if (kind < 3 && depth < 6) {
            ++depth;
            append(head + "\"ph\":\"B\",\"cat\":\"" + cat + "\",\"name\":\"" + name + "\",\"args\":{\"src_file\":\"../../base/task/"
                   + "sequence_manager.cc\",\"src_func\":\"" + name + "\"}}");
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

    std::string text_;
    std::mt19937 random_{54321};
    int depth_[processes * 100 + threadsPerProcess + 1] = {};
};

const fs::path& benchFile()
{
    static const fs::path file = [] {
        const fs::path path = fs::temp_directory_path() / "trace-load-bench.trace";
        const std::string text = TraceWriter().generate();
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
        return path;
    }();
    return file;
}

std::string fileBytes()
{
    std::ifstream in(benchFile(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bytes through yajl with no callbacks, in the loader's pieces and with its options.
double bareParseSeconds(const std::string& bytes)
{
    const auto start = std::chrono::steady_clock::now();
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
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double loadSeconds(bench::SilentLoadHost& host)
{
    const std::string path = benchFile().string();
    const auto start = std::chrono::steady_clock::now();
    std::vector<int32_t> runs;
    openTraceFile(std::u16string(path.begin(), path.end()), runs, host);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RunListGuard guard(true);
    for (const int32_t run : runs)
        if (run >= 0)
            guard.list().closeRun(uint32_t(run));
    return seconds;
}

// The bare parse and the load alternate; each counter keeps its fastest pass.
void BM_TraceLoadBesideBareParse(benchmark::State& state)
{
    setMemoryLimit(UINT64_MAX);
    const std::string bytes = fileBytes();
    bench::SilentLoadHost host;
    double bare = 1e9;
    double load = 1e9;
    for (auto _ : state) {
        bare = std::min(bare, bareParseSeconds(bytes));
        load = std::min(load, loadSeconds(host));
        state.SetIterationTime(load);
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["load_ms"] = load * 1e3;
    state.counters["ratio"] = load / bare;
}

}

BENCHMARK(BM_TraceLoadBesideBareParse)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
