// The seeded heavy 1920x1080 frame on the software Direct3D 9 device beside llvmpipe (one thread and its default):
// frames per second of each and the device's ratios to both. A frame's time is the time of a run of two frames
// less that of a run of one, so that start-up and set-up drop out.
#include "bench/support/HeavyFrame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double secondsOf(const std::string& command)
{
    double best = 1e30;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            return -1.0;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Frames per second of `program` on the scene pair, with `environment` before the command.
double framesPerSecond(const std::string& environment, const std::string& program,
                       const std::filesystem::path& one, const std::filesystem::path& two,
                       const std::filesystem::path& out)
{
    const std::string prefix = environment + " '" + program + "' ";
    const double single = secondsOf(prefix + "'" + one.string() + "' '" + out.string() + "'");
    const double twice = secondsOf(prefix + "'" + two.string() + "' '" + out.string() + "'");
    if (single < 0 || twice < 0 || twice <= single)
        return 0.0;
    return 1.0 / (twice - single);
}

}

int main()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_d3d9_frame";
    const threed::bench::HeavyFrameScenes one = threed::bench::writeHeavyFrame(folder, 20261213, 1);
    const threed::bench::HeavyFrameScenes two = threed::bench::writeHeavyFrame(folder, 20261213, 2);
    if (one.device.empty() || two.device.empty()) {
        std::fprintf(stderr, "bench_d3d9_frame: the shaders did not assemble\n");
        return 1;
    }
    const std::filesystem::path out = folder / "frame.png";
    const double device = framesPerSecond("", D3D9SW_SCENE, one.device, two.device, out);
    const double single = framesPerSecond("LP_NUM_THREADS=1", GL_SCENE, one.oracle, two.oracle, out);
    const double threaded = framesPerSecond("", GL_SCENE, one.oracle, two.oracle, out);
    std::printf("heavy 1920x1080 frame (200 draws, overdraw 4, depth, 15-instruction pixel shader, 2 mip-mapped "
                "fetches, a quarter blended)\n");
    std::printf("  d3d9sw:                     %8.3f frames/s\n", device);
    std::printf("  llvmpipe, LP_NUM_THREADS=1: %8.3f frames/s\n", single);
    std::printf("  llvmpipe, default threads:  %8.3f frames/s\n", threaded);
    std::printf("  d3d9sw / llvmpipe 1 thread: %8.3f\n", single > 0 ? device / single : 0.0);
    std::printf("  d3d9sw / llvmpipe default:  %8.3f\n", threaded > 0 ? device / threaded : 0.0);
    std::filesystem::remove_all(folder);
    return 0;
}
