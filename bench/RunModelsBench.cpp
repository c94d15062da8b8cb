// The run-side script models on a generated 100,000-frame ".kvl": the load through the run manager
// beside the file load alone, the script poll tick at three run lengths, bursts of frames taken in
// slices of a tick's share, and translating the file's 20,000 method names through the script translator.
#include "bench/support/RandomMetrics.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Zero-terminated script function names back to back, 50 packages of 400 classes.
std::vector<uint8_t> methodNames(int count)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        const std::string name = "com.bench.p" + std::to_string(i % 50) + "::Class" + std::to_string(i % 400) +
                                 "/method" + std::to_string(i);
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    return bytes;
}

// Frames of spans, values and times, the movie's name and the method names in the first; the last
// ".enter" ends the last frame.
fs::path generateFile(int32_t frames)
{
    telemetry::bench::RandomMetrics metrics(11, {60, 95, 100, ".gc.mark", 1, 400});
    telemetry::testing::NoltStreamEncoder enc;
    enc.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
    for (int32_t frame = 0; frame <= frames; ++frame) {
        enc.object(".time", {"name", "delta"}).string(".enter").integer(16000);
        enc.object(".value", {"name", "value"}).string(".qvx.frame").integer(frame + 1);
        if (frame == 0) {
            enc.object(".value", {"name", "value"}).string(".qvx.name").string("bench.qvx");
            enc.object(".value", {"name", "value"}).string(".sampler.methodNameMap").byteArray(methodNames(20000));
        }
        for (int metric = 0; metric < 12; ++metric)
            metrics.append(enc, [](telemetry::testing::NoltStreamEncoder&) {});
    }
    const fs::path file = fs::temp_directory_path() / "run-models-bench.kvl";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(enc.bytes().data()), std::streamsize(enc.size()));
    return file;
}

// Runs telemetry-script on the file with the bench script, printing its lines and its wall time.
void runScript(const char* label, const std::string& options, const fs::path& file)
{
    std::printf("%s:\n", label);
    std::fflush(stdout);
    const std::string command = std::string(TELEMETRY_SCRIPT) + " " + options + " '" + file.string() + "' " +
                                BENCH_SCRIPTS "/run_models.lua";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("  process: %.2f s, status %d\n", elapsed.count(), status);
}

}

int main()
{
    const fs::path file = generateFile(100000);
    std::printf("generated %s: %.1f MB\n", file.c_str(), double(fs::file_size(file)) / 1e6);
    runScript("loadTelemetryFile alone (baseline)", "", file);
    runScript("through the run manager (--app)", "--app", file);
    fs::remove(file);
}
