// The benchmark's heavy 1920x1080 frame drawn as before, on any number of threads.
#include "bench/support/HeavyFrame.h"
#include "tools/tests/d3d9/PictureHashes.h"

namespace d3d9sw::scenetest {
namespace {

TEST(HeavyFrame, DrawnAsBeforeOnAnyNumberOfThreads)
{
    const threed::bench::HeavyFrameScenes scenes =
        threed::bench::writeHeavyFrame(std::filesystem::temp_directory_path() / "heavy", 20261213, 1);
    ASSERT_FALSE(scenes.device.empty());
    expectTheSamePictureOnAnyThreads("heavy", D3D9SW_SCENE, [&](const std::filesystem::path& out) {
        return std::vector<std::string>{scenes.device.string(), out.string()};
    }, 0xa14316c99b9c7996ULL);
}

}
}
