// The sampler, memory and trace-log panels over a written 100,000-frame capture in the program (offscreen, a probe
// of bench/scripts/sample_panels.lua): each panel's tree or text made and painted beside its query alone.
// `bench_sample_panels --write PATH [FRAMES]` only writes the capture (FRAMES of them) to PATH.
#include "platform/testenv/PrivateFolders.h"
#include "telemetry/queries/tests/support/QueryFixtureStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using telemetry::testing::TimedStream;

constexpr int32_t kBenchFrames = 100000;
constexpr uint64_t kFrameMicros = 10000;
constexpr uint32_t kFunctions = 200;
constexpr int32_t kSamplesPerFrame = 4;

// The method names "module::fN", NUL-terminated one after the other.
std::vector<uint8_t> methodNames()
{
    std::vector<uint8_t> bytes;
    for (uint32_t f = 0; f < kFunctions; ++f) {
        const std::string name = "scene" + std::to_string(f % 9) + "::step" + std::to_string(f);
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    return bytes;
}

// A pool of 500 stacks, 4 to 12 deep, innermost first: the call paths recur from frame to frame as a program's do.
std::vector<std::vector<uint32_t>> stackPool()
{
    uint32_t seed = 20261214;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<std::vector<uint32_t>> pool(500);
    for (std::vector<uint32_t>& stack : pool) {
        stack.resize(4 + next() % 9);
        for (size_t depth = 0; depth < stack.size(); ++depth)
            stack[stack.size() - 1 - depth] = 1 + (depth * 17 + next() % 5) % kFunctions;
    }
    return pool;
}

// Frames of 10 ms: an update span holding four samples of pooled stacks, an allocation freed a frame later when its
// id is even, and one trace.
std::vector<uint8_t> benchStream(int32_t frames)
{
    TimedStream s;
    s.value(".qvx.vm").integer(3);
    s.value(".sampler.methodNameMap").byteArray(methodNames());
    const std::vector<std::vector<uint32_t>> pool = stackPool();
    for (int32_t frame = 0; frame < frames; ++frame) {
        const uint64_t t = uint64_t(frame) * kFrameMicros;
        s.startFrame(t);
        s.span("game.update", t + 100, t + 6000);
        for (int32_t k = 0; k < kSamplesPerFrame; ++k)
            s.sample(t + 6100 + uint64_t(k) * 100, pool[(uint32_t(frame) * 7 + uint32_t(k) * 131) % pool.size()]);
        s.allocate(t + 6600, frame + 1, 32 + frame % 7 * 8, frame % 3 ? "Glyph" : "Packet");
        if (frame > 0 && frame % 2 == 0)
            s.free(t + 6700, frame);
        s.value(".trace").string("frame " + std::to_string(frame) + " stepped the scene");
        s.span(".rend", t + 6800, t + 7000);
    }
    s.startFrame(uint64_t(frames) * kFrameMicros);
    return s.take();
}

}

void writeCapture(const fs::path& path, int32_t frames)
{
    const std::vector<uint8_t> bytes = benchStream(frames);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::printf("capture: %d frames, %.1f MB\n", frames, double(bytes.size()) / 1e6);
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--write") {
        writeCapture(argv[2], argc >= 4 ? std::atoi(argv[3]) : kBenchFrames);
        return 0;
    }
    const platform::testenv::PrivateFolders folders;
    const fs::path capture = folders.Temp() / "panels.bin";
    writeCapture(capture, kBenchFrames);
    ::setenv("PELISCA_PORT", "0", 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string command = std::string(PELISCA) + " --testtype probe --testsuite " BENCH_SCRIPTS
                                "/sample_panels.lua --testcase 1200 '" + capture.string() + "'";
    std::fflush(stdout);
    const int status = std::system(command.c_str());
    return status == 0 ? 0 : 1;
}
