// The seeded heavy 1920x1080 frame on the software Direct3D 9 device (its threads, and one) beside llvmpipe (one
// thread, and its default), and beside an older build of the device when `--baseline D3D9SW_SCENE` names its scene
// driver. Each side is timed as the difference between its best run of many frames and its best run of one, so that
// start-up, set-up and the PNG drop out; the sides run in turns, every run printed. Sides on one thread are compared
// by processor time too, which a loaded machine inflates far less than wall time.
#include "bench/support/HeavyFrame.h"
#include "bench/support/SceneTiming.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using threed::bench::SceneSide;
using threed::bench::SceneTimes;

constexpr std::uint32_t kSeed = 20261213;
constexpr int kDeviceExtra = 20;
constexpr int kOracleExtra = 20;
constexpr int kRounds = 5;

void printRatio(const char* label, double rate, double baseRate)
{
    if (rate > 0 && baseRate > 0)
        std::printf("  %-48s %8.3f\n", label, rate / baseRate);
    else
        std::printf("  %-48s      n/a\n", label);
}

// The ratio of two sides' wall rates, and for sides on one thread also of their processor-time rates.
void printRatio(const std::string& label, const std::vector<SceneSide>& sides, const std::vector<SceneTimes>& times,
                std::size_t side, std::size_t base, bool oneThread)
{
    printRatio((label + ", wall:").c_str(), times[side].framesPerSecond(sides[side].extra),
               times[base].framesPerSecond(sides[base].extra));
    if (oneThread)
        printRatio((label + ", processor time:").c_str(), times[side].processor.framesPerSecond(sides[side].extra),
                   times[base].processor.framesPerSecond(sides[base].extra));
}

}

int main(int argc, char** argv)
{
    const char* baseline = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--baseline") == 0)
            baseline = argv[i + 1];
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("bench_d3d9_frame." + std::to_string(::getpid()));
    const threed::bench::HeavyFrameScenes one = threed::bench::writeHeavyFrame(folder, kSeed, 1);
    const threed::bench::HeavyFrameScenes device = threed::bench::writeHeavyFrame(folder, kSeed, 1 + kDeviceExtra);
    const threed::bench::HeavyFrameScenes oracle = threed::bench::writeHeavyFrame(folder, kSeed, 1 + kOracleExtra);
    if (one.device.empty()) {
        std::fprintf(stderr, "bench_d3d9_frame: the shaders did not assemble\n");
        return 1;
    }
    enum Side : std::size_t { Device, DeviceSingle, LlvmpipeSingle, Llvmpipe, Baseline, BaselineSingle };
    std::vector<SceneSide> sides = {
        {"d3d9sw", "", D3D9SW_SCENE, one.device, device.device, kDeviceExtra},
        {"d3d9sw, D3D9SW_THREADS=1", "D3D9SW_THREADS=1", D3D9SW_SCENE, one.device, device.device, kDeviceExtra},
        {"llvmpipe, LP_NUM_THREADS=1", "LP_NUM_THREADS=1", GL_SCENE, one.oracle, oracle.oracle, kOracleExtra},
        {"llvmpipe, default threads", "", GL_SCENE, one.oracle, oracle.oracle, kOracleExtra},
    };
    if (baseline) {
        sides.push_back({"baseline", "", baseline, one.device, device.device, kDeviceExtra});
        sides.push_back({"baseline, D3D9SW_THREADS=1", "D3D9SW_THREADS=1", baseline, one.device, device.device,
                         kDeviceExtra});
    }
    std::printf("heavy 1920x1080 frame (200 draws, overdraw 4, depth, 15-instruction pixel shader, 2 mip-mapped "
                "fetches, a quarter blended), %d rounds in turns\n", kRounds);
    const std::vector<SceneTimes> times = threed::bench::timeInTurns(sides, kRounds, folder / "frame.png");
    for (std::size_t i = 0; i < sides.size(); ++i)
        std::printf("  %-40s %s wall, %s processor time\n", (sides[i].label + ":").c_str(),
                    threed::bench::rateText(sides[i], times[i]).c_str(),
                    threed::bench::rateText(sides[i], times[i].processor).c_str());
    printRatio("d3d9sw / llvmpipe, 1 thread each", sides, times, DeviceSingle, LlvmpipeSingle, true);
    printRatio("d3d9sw / llvmpipe, default threads each", sides, times, Device, Llvmpipe, false);
    if (baseline) {
        printRatio("d3d9sw / baseline, 1 thread each", sides, times, DeviceSingle, BaselineSingle, true);
        printRatio("d3d9sw / baseline, default threads each", sides, times, Device, Baseline, false);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
