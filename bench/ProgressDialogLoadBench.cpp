// Opening a 100,000-frame telemetry file behind the modal progress dialog, beside the same load behind the null
// monitor: what the dialog's painting and pumping cost a load.
#include "app/progress/ProgressDialogImpl.h"
#include "bench/support/SilentLoadHost.h"
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/TelemetryFileLoader.h"
#include "telemetry/capture/tests/support/KvlFiles.h"
#include "toolkit/qelui/qt/Application.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <memory>
#include <string>

using namespace telemetry;

namespace {

namespace fs = std::filesystem;

const fs::path& benchFile()
{
    // The capture is generated at the first call and its path reused afterwards, so both
    // benchmarks open the same file. loadWith makes that first call before its timed loop.
    static const fs::path file = [] {
        testing::KvlOptions options;
        options.frames = 100000;
        const fs::path path = fs::temp_directory_path() / "progress-dialog-bench.kvl";
        testing::writeFile(path, testing::makeKvl(options));
        return path;
    }();
    return file;
}

void ensureApplication()
{
    // QApplication keeps referring to argc and argv, so they are static and declared ahead of it,
    // which makes them outlive it. Being static, the application is also created only once for
    // both benchmarks.
    static int argc = 1;
    static char name[] = "bench_progress_dialog";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QApplication> application =
        qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::Offscreen);
}

// The silent host with the dialog's monitor.
class DialogLoadHost final : public TelemetryFileLoadHost {
public:
    // The key is ignored and a fixed text returned, so no dictionary lookup enters the timing.
    std::u16string localize(std::string_view) override { return u"Opening"; }
    std::unique_ptr<panels::IProgressMonitor> createProgressMonitor(const std::u16string& title,
                                                                    const std::u16string& message) override
    {
        // Each call makes a new dialog and hands its ownership to the caller.
        return std::make_unique<pelisca::ProgressDialogImpl>(title, message);
    }
    void notifyScriptNewRun(int32_t, panels::IProgressMonitor&) override {}
};

// Both benchmarks share this body and differ only in the host, so the gap between their figures is
// down to what the hosts do.
template <typename Host>
void loadWith(benchmark::State& state)
{
    ensureApplication();
    // The highest possible limit, so that the size of the capture does not run into it.
    setMemoryLimit(UINT64_MAX);
    const std::string path = benchFile().string();
    const std::u16string widePath(path.begin(), path.end());
    Host host;
    for (auto _ : state) {
        SimpleValueMap metadata;
        const int32_t run = loadTelemetryFile(widePath, metadata, host);
        if (run < 0)
            state.SkipWithError("the file did not load");
        // Closing the run is kept out of the timing. It happens in every iteration, so loaded runs
        // do not pile up from one to the next.
        state.PauseTiming();
        RunListGuard guard(true);
        guard.list().closeRun(uint32_t(run));
        state.ResumeTiming();
    }
    const double bytes = double(fs::file_size(benchFile()));
    // The library expects the bytes of all iterations together: five loads of a 40 MB file are 200
    // MB, which it divides by the time taken.
    state.SetBytesProcessed(int64_t(double(state.iterations()) * bytes));
    state.counters["MB"] = bytes / 1e6;
}

void BM_OpenBehindNullMonitor(benchmark::State& state) { loadWith<bench::SilentLoadHost>(state); }
void BM_OpenBehindProgressDialog(benchmark::State& state) { loadWith<DialogLoadHost>(state); }

}

// A fixed count makes both benchmarks load the file five times, whatever a single load costs.
BENCHMARK(BM_OpenBehindNullMonitor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenBehindProgressDialog)->Unit(benchmark::kMillisecond)->Iterations(5);
