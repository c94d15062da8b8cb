// The seeded heavy 1920x1080 frame written as a capture of recorded 3D calls, decoded, replayed from command 1 to its
// present into a fresh replay context and its picture read back, beside llvmpipe drawing the same frame in the same
// run. Replays run in processes of their own (this program again, with --replay CAPTURE), each replaying once after
// a first replay that warms it, on the device's default threads and on one (D3D9SW_THREADS=1), taken in turns with
// llvmpipe's runs, which are timed as bench_d3d9_frame times them (21 frames less one); each side keeps its best
// over the same number of processes, every run printed, and on one thread the rates are compared by processor time
// too. The time inside the device is the sum of its calls' times, taken by forwarding devices
// (bench/support/DeviceTime) in a second replay of each process; the rest of the replay is outside it. The picture
// is compared once with llvmpipe's and with d3d9sw-scene's, both drawing the frame with the half-pixel correction
// that the translated Vuld vertex programs apply. The replay's time holds the uploads and the program's translation.
#include "bench/support/DeviceTime.h"
#include "bench/support/HeavyFrame.h"
#include "bench/support/HeavyFrameCommands.h"
#include "bench/support/SceneTiming.h"
#include "quelt3d/ReplayContext.h"
#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "tools/CaptureDecoding.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <time.h>
#include <vector>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using threed::bench::HeavyFrame;

constexpr std::uint32_t kSeed = 20261213;
constexpr int kRounds = 5;
constexpr int kReplaysInProcess = 3;
constexpr int kOracleExtra = 20;
constexpr const char* kProgram = "bench_replay_frame";

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor seconds of the process so far, its threads together.
double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The capture decoded into recorded commands, held by the database.
struct DecodedCapture {
    telemetry::TelemetryDataBase database{0};
    std::vector<quelt3d::commands::Command3D*> commands;  // command 1 first
};

// Decodes the capture as the drivers do; false (told on stderr) when it cannot be.
bool decode(const std::filesystem::path& path, DecodedCapture& capture)
{
    std::ifstream in;
    telemetry::TelemetryDataBaseBuilder builder(capture.database, false);
    if (!telemetry::openCapture(in, kProgram, path.string(), std::cerr) ||
        telemetry::decodeCapture(in, kProgram, path.string(), telemetry::PiecePlan::asRead(), capture.database,
                                 builder, std::cerr) != telemetry::CaptureDecoding::decoded)
        return false;
    for (std::uint32_t i = 1; i < capture.database.threeDCommands.size(); ++i)
        capture.commands.push_back(capture.database.threeDCommands.at(i));
    return true;
}

struct Replay {
    double construction = 0.0;
    double seconds = 0.0;
    double processor = 0.0;  // processor seconds of the replay's span, all threads
    threed::bench::DeviceTime device;
    double readBack = 0.0;  // the read-back's share of `seconds`, where the device draws the draws it held back
    int errors = 0;
    std::string firstError;
};

// Replays the commands in order; a raised code is counted and the replay goes on.
void replayAll(const std::vector<quelt3d::commands::Command3D*>& commands, quelt3d::ReplayContext& context,
               Replay& result)
{
    for (quelt3d::commands::Command3D* command : commands) {
        try {
            command->replay(context);
        } catch (int code) {
            if (result.errors++ == 0) {
                std::ostringstream text;
                text << code << " at command " << command->commandId << ": " << *command;
                result.firstError = text.str();
            }
        }
    }
}

// The canvas's pixels, blue, green, red, alpha.
std::vector<std::uint8_t> canvasPixels(quelt3d::ReplayCanvas& canvas)
{
    std::vector<std::uint8_t> pixels;
    if (canvas.lockBeforeReading()) {
        const std::uint8_t* data = canvas.getData();
        pixels.assign(data, data + canvas.getBytesPerRow() * canvas.getHeight());
        canvas.unlockAfterReading();
    }
    return pixels;
}

// Replays every command into a new context (debug mode, so that a failed clear or draw shows as an error) and reads
// the back buffer back into a canvas, both timed: the device may hold draws back until their pixels are read.
// `picture` receives the canvas's pixels when given, copied after the timed span.
Replay replay(const std::vector<quelt3d::commands::Command3D*>& commands, bool timeDevice,
              std::vector<std::uint8_t>* picture = nullptr)
{
    Replay result;
    const Clock::time_point made = Clock::now();
    quelt3d::ReplayContext context(17);
    result.construction = secondsSince(made);
    context.setDebugMode(true);
    threed::bench::setDeviceTiming(timeDevice);
    threed::bench::resetDeviceTime();
    const double processorStart = processSeconds();
    const Clock::time_point start = Clock::now();
    replayAll(commands, context, result);
    result.device = threed::bench::deviceTime();
    const Clock::time_point read = Clock::now();
    const std::unique_ptr<quelt3d::ReplayCanvas> canvas =
        context.blitToCanvas(HeavyFrame::width, HeavyFrame::height, false);
    result.readBack = secondsSince(read);
    result.seconds = secondsSince(start);
    result.processor = processSeconds() - processorStart;
    threed::bench::setDeviceTiming(false);
    if (picture)
        *picture = canvasPixels(*canvas);
    return result;
}

// One process's best replays: the plain ones give the figures, the ones with the device's calls timed the split.
struct ProcessReplays {
    Replay plain;            // the fastest
    double processor = 0.0;  // the least processor time of a plain replay
    Replay timed;            // the fastest
};

constexpr const char* kTimesTag = "replay-times";

void keepBest(ProcessReplays& best, const ProcessReplays& next, bool first)
{
    if (first || next.plain.seconds < best.plain.seconds)
        best.plain = next.plain;
    if (first || next.processor < best.processor)
        best.processor = next.processor;
    if (first || next.timed.seconds < best.timed.seconds)
        best.timed = next.timed;
}

// The replays of one process (the --replay mode): one that warms it, then kReplaysInProcess plain ones and as many
// with the calls timed in turns (a process's first replays still touch memory fresh to it), the best printed as one
// line for the process that started it.
int replayInThisProcess(const std::filesystem::path& capturePath)
{
    DecodedCapture capture;
    if (!decode(capturePath, capture))
        return 1;
    replay(capture.commands, false);
    ProcessReplays best;
    for (int i = 0; i < kReplaysInProcess; ++i) {
        ProcessReplays next;
        next.plain = replay(capture.commands, false);
        next.processor = next.plain.processor;
        next.timed = replay(capture.commands, true);
        keepBest(best, next, i == 0);
    }
    std::printf("%s %.9f %.9f %.9f %.9f %.9f %llu %.9f\n", kTimesTag, best.plain.seconds, best.processor,
                best.timed.construction, best.timed.seconds, best.timed.device.seconds,
                static_cast<unsigned long long>(best.timed.device.calls), best.timed.readBack);
    return 0;
}

// Runs `environment` THIS --replay CAPTURE and reads its line; false when the run or its line fails.
bool replayInProcess(const std::string& environment, const std::filesystem::path& capturePath, ProcessReplays& out)
{
    const std::string command = environment + " '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --replay '" + capturePath.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char line[512];
    bool read = false;
    while (std::fgets(line, sizeof line, pipe)) {
        unsigned long long calls = 0;
        char tag[16] = {};
        if (std::sscanf(line, "%15s %lf %lf %lf %lf %lf %llu %lf", tag, &out.plain.seconds, &out.processor,
                        &out.timed.construction, &out.timed.seconds, &out.timed.device.seconds, &calls,
                        &out.timed.readBack) == 8 &&
            std::strcmp(tag, kTimesTag) == 0) {
            out.timed.device.calls = calls;
            read = true;
        }
    }
    return pclose(pipe) == 0 && read && out.plain.seconds > 0 && out.timed.seconds > 0;
}

// A replay side: its environment and the best of its processes so far.
struct ReplaySide {
    ReplaySide(const char* name, const char* prefix) : label(name), environment(prefix) {}

    const char* label;
    std::string environment;
    bool failed = false;
    int runs = 0;
    ProcessReplays best;  // over its processes
};

void runReplaySide(ReplaySide& side, const std::filesystem::path& capturePath, int round)
{
    ProcessReplays next;
    if (!replayInProcess(side.environment, capturePath, next)) {
        side.failed = true;
        std::printf("  round %d  %-28s the replay process failed\n", round + 1, side.label);
        return;
    }
    keepBest(side.best, next, side.runs++ == 0);
    std::printf("  round %d  %-28s replay %8.3f ms (processor %8.3f ms), device calls timed %8.3f ms\n", round + 1,
                side.label, next.plain.seconds * 1e3, next.processor * 1e3, next.timed.seconds * 1e3);
    std::fflush(stdout);
}

// Writes the frame's calls as a capture at `path`; false (told on stderr) when it cannot be written.
bool writeCapture(const std::filesystem::path& path, std::uint64_t& calls, std::uint64_t& payloadBytes)
{
    quelt3d::testing::CaptureWriter writer;
    for (const auto& command : threed::bench::heavyFrameCommands(threed::bench::makeHeavyFrame(kSeed))) {
        writer.write(*command);
        payloadBytes += std::uint64_t(command->getDataSize());
    }
    writer.frame();
    calls = writer.calls();
    if (writer.save(path.string()))
        return true;
    std::fprintf(stderr, "%s: cannot write %s\n", kProgram, path.c_str());
    return false;
}

// The replay's rate over llvmpipe's; "n/a" without both rates.
void printRatio(const std::string& label, double replaySeconds, double oracleRate)
{
    if (replaySeconds > 0 && oracleRate > 0)
        std::printf("  %-50s %8.3f\n", (label + ":").c_str(), 1.0 / replaySeconds / oracleRate);
    else
        std::printf("  %-50s      n/a\n", (label + ":").c_str());
}

void printReplay(const ReplaySide& side)
{
    std::printf("  %s, best of %d processes:\n", side.label, side.runs);
    if (side.failed || side.runs == 0) {
        std::printf("    no rate: a replay process failed\n");
        return;
    }
    const Replay& timed = side.best.timed;
    const double outside = timed.seconds - timed.device.seconds - timed.readBack;
    std::printf("    replay, to the picture read:  %8.3f ms (%.3f frames/s), processor %8.3f ms\n",
                side.best.plain.seconds * 1e3, 1.0 / side.best.plain.seconds, side.best.processor * 1e3);
    std::printf("    with the device's calls timed: %7.3f ms, context construction %.3f ms\n", timed.seconds * 1e3,
                timed.construction * 1e3);
    std::printf("      inside the device's calls:  %8.3f ms in %llu calls, the picture's read-back apart\n",
                timed.device.seconds * 1e3, static_cast<unsigned long long>(timed.device.calls));
    std::printf("      reading the picture back:   %8.3f ms, the draws held back drawn\n", timed.readBack * 1e3);
    std::printf("      outside the device:         %8.3f ms = %.2f %% of the replay\n", outside * 1e3,
                100.0 * outside / timed.seconds);
}

// A PNG's pixels as blue, green, red, alpha; empty when it cannot be read.
std::vector<std::uint8_t> readPng(const std::filesystem::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) ||
        image.width != std::uint32_t(HeavyFrame::width) || image.height != std::uint32_t(HeavyFrame::height))
        return {};
    return pixels;
}

// The picture `program` draws of `scene`; empty when it fails.
std::vector<std::uint8_t> drawnPicture(const char* program, const std::filesystem::path& scene,
                                       const std::filesystem::path& out)
{
    const std::string command = std::string("'") + program + "' '" + scene.string() + "' '" + out.string() + "'";
    return std::system(command.c_str()) == 0 ? readPng(out) : std::vector<std::uint8_t>{};
}

// Pixels with a colour channel more than 2 steps away from the other picture's (the oracle tests' measure). Alpha
// is left out: the canvas reads every pixel opaque.
std::size_t differingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    std::size_t differing = 0;
    for (std::size_t pixel = 0; pixel + 4 <= a.size(); pixel += 4)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[pixel + c]) - int(b[pixel + c])) > 2) {
                ++differing;
                break;
            }
    return differing;
}

void printComparison(const char* label, const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    const std::size_t pixels = std::size_t(HeavyFrame::width) * HeavyFrame::height;
    if (a.size() != pixels * 4 || b.size() != pixels * 4) {
        std::printf("  %-30s not compared (a picture is missing)\n", label);
        return;
    }
    const std::size_t differing = differingPixels(a, b);
    std::printf("  %-30s %7zu pixels (%.3f %%) differ by more than 2 steps in a colour channel: %s 0.1 %%\n", label,
                differing, 100.0 * double(differing) / double(pixels), differing * 1000 <= pixels ? "within" : "above");
}

}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--replay") == 0)
        return replayInThisProcess(argv[2]);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("bench_replay_frame." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path capturePath = folder / "heavy.capture";
    std::uint64_t calls = 0, payloadBytes = 0;
    if (!writeCapture(capturePath, calls, payloadBytes))
        return 1;
    DecodedCapture capture;
    if (!decode(capturePath, capture))
        return 1;
    if (capture.commands.size() != calls) {
        std::fprintf(stderr, "%s: %zu commands decoded of %llu written\n", kProgram, capture.commands.size(),
                     static_cast<unsigned long long>(calls));
        return 1;
    }
    std::vector<std::uint8_t> replayed;
    const Replay first = replay(capture.commands, false, &replayed);

    using threed::bench::writeHeavyFrameCorrected;
    const threed::bench::HeavyFrameScenes one = writeHeavyFrameCorrected(folder, kSeed, 1);
    const threed::bench::HeavyFrameScenes many = writeHeavyFrameCorrected(folder, kSeed, 1 + kOracleExtra);
    if (one.device.empty()) {
        std::fprintf(stderr, "%s: the token shaders did not assemble\n", kProgram);
        return 1;
    }
    const std::filesystem::path oraclePicture = folder / "oracle.png";
    enum Side : std::size_t { Single, Default };
    const std::vector<threed::bench::SceneSide> sides = {
        {"llvmpipe, LP_NUM_THREADS=1", "LP_NUM_THREADS=1", GL_SCENE, one.oracle, many.oracle, kOracleExtra},
        {"llvmpipe, default threads", "", GL_SCENE, one.oracle, many.oracle, kOracleExtra},
    };
    ReplaySide replays[] = {{"replay, D3D9SW_THREADS=1", "D3D9SW_THREADS=1"},
                            {"replay, default threads", "env -u D3D9SW_THREADS"}};
    std::printf("heavy 1920x1080 frame as a capture, replayed command 1 to present and the picture read back, one "
                "process a replay, %d rounds in turns with llvmpipe's runs:\n", kRounds);
    const std::vector<threed::bench::SceneTimes> times =
        threed::bench::timeInTurns(sides, kRounds, oraclePicture, [&](int round) {
            for (ReplaySide& side : replays)
                runReplaySide(side, capturePath, round);
        });
    const std::vector<std::uint8_t> oracle = drawnPicture(GL_SCENE, one.oracle, oraclePicture);
    const std::vector<std::uint8_t> device = drawnPicture(D3D9SW_SCENE, one.device, folder / "device.png");

    std::printf("heavy 1920x1080 frame as a capture (200 draws, overdraw 4, depth, a 17-instruction Vuld fragment "
                "program with 2 mip-mapped fetches, a quarter blended)\n");
    std::printf("  capture:                      %zu commands, %.1f MB of payloads\n", capture.commands.size(),
                double(payloadBytes) / 1e6);
    std::printf("  replay errors:                %d%s%s\n", first.errors, first.errors ? ", first " : "",
                first.firstError.c_str());
    for (const ReplaySide& side : replays)
        printReplay(side);
    for (std::size_t i : {Single, Default})
        std::printf("  %-28s %s wall, %s processor time\n", (sides[i].label + ":").c_str(),
                    threed::bench::rateText(sides[i], times[i]).c_str(),
                    threed::bench::rateText(sides[i], times[i].processor).c_str());
    const auto seconds = [](const ReplaySide& side) { return side.failed ? 0.0 : side.best.plain.seconds; };
    printRatio("replay / llvmpipe, 1 thread each, wall", seconds(replays[Single]),
               times[Single].framesPerSecond(kOracleExtra));
    printRatio("replay / llvmpipe, 1 thread each, processor time",
               replays[Single].failed ? 0.0 : replays[Single].best.processor,
               times[Single].processor.framesPerSecond(kOracleExtra));
    printRatio("replay / llvmpipe, default threads each, wall", seconds(replays[Default]),
               times[Default].framesPerSecond(kOracleExtra));
    std::printf("pictures (the oracle tests allow 0.1 %% of the pixels to differ):\n");
    printComparison("replay beside llvmpipe:", replayed, oracle);
    printComparison("d3d9sw-scene beside llvmpipe:", device, oracle);
    printComparison("replay beside d3d9sw-scene:", replayed, device);
    std::filesystem::remove_all(folder);
    return 0;
}
