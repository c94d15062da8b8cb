// The 3D rendering tab in the program over a generated capture, in one run of it (the probe
// bench/scripts/quelt3d_panels.lua): Space through a frame of 300 draws on a 512x512 back buffer, each key to the
// painted picture, beside a replay engine of its own stepping to the same draws; a frame of 10,000 commands listed
// beside the tree bindings' plain append of 10,000 rows. Runs on a private X server (skipped without Xvfb).
#include "telemetry/threed/tests/support/QuadScene.h"
#include "tools/tests/support/DumpProgram.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quelt3d::commands;
using quelt3d::testing::CaptureWriter;

constexpr int kDraws = 300;
constexpr int kListed = 10000;

// Frame 2: 300 draws of the quad between a clear and a present; frame 3: 10,000 commands, most of them culling
// states, between a clear and a present.
CaptureWriter benchScene()
{
    CaptureWriter capture = telemetry::testing::quadScene(0);
    capture.text(".tlm.category.enable", "3D").text(".tlm.detailedMetrics.start", "on");
    capture.markedFrame();
    capture.call<Cmd_Context3D_configureBackBuffer>([](Cmd_Context3D_configureBackBuffer& c) {
        c.width = 512, c.height = 512, c.enableDepthAndStencil = true;
    });
    capture.call<Cmd_Context3D_clear>([](Cmd_Context3D_clear& c) { c.blue = 1, c.alpha = 1, c.depth = 1, c.mask = 7; });
    for (int draw = 0; draw < kDraws; ++draw)
        capture.call<Cmd_Context3D_drawTriangles>([draw](Cmd_Context3D_drawTriangles& c) {
            c.indexBufferId = 1, c.numTriangles = 1 + draw % 2;
        });
    capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    capture.markedFrame();
    capture.call<Cmd_Context3D_clear>([](Cmd_Context3D_clear& c) { c.red = 1, c.alpha = 1, c.depth = 1, c.mask = 7; });
    for (int command = 0; command < kListed - 2; ++command)
        capture.call<Cmd_Context3D_setCulling>([](Cmd_Context3D_setCulling&) {});
    capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    capture.markedFrame().markedFrame();
    return capture;
}

}

int main()
{
    const fs::path folder = fs::temp_directory_path() / ("bench_quelt3d_panels." + std::to_string(::getpid()));
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    const std::string capture = (folder / "bench.kvl").string();
    if (!benchScene().save(capture)) {
        std::fprintf(stderr, "bench_quelt3d_panels: cannot write %s\n", capture.c_str());
        return 1;
    }
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / ".config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (folder / ".local/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    ::setenv("PELISCA_PORT", "0", 1);
    ::setenv("PELISCA_TEST_ROOT", PROFILER_SOURCE_DIR "/app/tests/tavrelTests", 1);
    const telemetry::testing::DumpOutcome run = telemetry::testing::runProgram(
        PROFILER_SOURCE_DIR "/app/testing/with-xvfb.sh",
        {PELISCA, "--testtype", "probe", "--testsuite", PROFILER_SOURCE_DIR "/bench/scripts/quelt3d_panels.lua",
         "--testcase", "600", capture});
    fs::remove_all(folder);
    if (run.status == 77) {
        std::printf("bench_quelt3d_panels: skipped (no Xvfb)\n");
        return 0;
    }
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("bench ", 0) == 0)
            std::printf("%s\n", line.c_str() + 6);
    if (run.status != 0) {
        std::fprintf(stderr, "bench_quelt3d_panels: the probe failed (%d)\n%s%s", run.status, run.out.c_str(),
                     run.err.c_str());
        return 1;
    }
    return 0;
}
