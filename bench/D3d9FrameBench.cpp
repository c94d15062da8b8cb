// The seeded heavy 1920x1080 frame on the software Direct3D 9 device (its threads, and one) beside llvmpipe (one
// thread, and its default): frames per second of each and the device's ratios to both. Frames are timed as the
// difference between a run of many frames and a run of one, so that start-up, set-up and the PNG drop out.
#include "bench/support/HeavyFrame.h"
#include "bench/support/SceneTiming.h"

#include <cstdio>

int main()
{
    using threed::bench::sceneFramesPerSecond;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_d3d9_frame";
    constexpr int kDeviceExtra = 2;
    constexpr int kOracleExtra = 20;
    const threed::bench::HeavyFrameScenes one = threed::bench::writeHeavyFrame(folder, 20261213, 1);
    const threed::bench::HeavyFrameScenes device3 = threed::bench::writeHeavyFrame(folder, 20261213, 1 + kDeviceExtra);
    const threed::bench::HeavyFrameScenes oracle21 = threed::bench::writeHeavyFrame(folder, 20261213, 1 + kOracleExtra);
    if (one.device.empty()) {
        std::fprintf(stderr, "bench_d3d9_frame: the shaders did not assemble\n");
        return 1;
    }
    const std::filesystem::path out = folder / "frame.png";
    const double device = sceneFramesPerSecond("", D3D9SW_SCENE, one.device, device3.device, kDeviceExtra, out);
    const double deviceSingle =
        sceneFramesPerSecond("D3D9SW_THREADS=1", D3D9SW_SCENE, one.device, device3.device, kDeviceExtra, out);
    const double single =
        sceneFramesPerSecond("LP_NUM_THREADS=1", GL_SCENE, one.oracle, oracle21.oracle, kOracleExtra, out);
    const double threaded = sceneFramesPerSecond("", GL_SCENE, one.oracle, oracle21.oracle, kOracleExtra, out);
    std::printf("heavy 1920x1080 frame (200 draws, overdraw 4, depth, 15-instruction pixel shader, 2 mip-mapped "
                "fetches, a quarter blended)\n");
    std::printf("  d3d9sw:                     %8.3f frames/s\n", device);
    std::printf("  d3d9sw, D3D9SW_THREADS=1:   %8.3f frames/s\n", deviceSingle);
    std::printf("  llvmpipe, LP_NUM_THREADS=1: %8.3f frames/s\n", single);
    std::printf("  llvmpipe, default threads:  %8.3f frames/s\n", threaded);
    std::printf("  d3d9sw / llvmpipe 1 thread: %8.3f\n", single > 0 ? device / single : 0.0);
    std::printf("  d3d9sw / llvmpipe default:  %8.3f\n", threaded > 0 ? device / threaded : 0.0);
    std::filesystem::remove_all(folder);
    return 0;
}
