// The seeded heavy 1920x1080 frame written as a capture of recorded 3D calls, decoded, replayed from command 1 to its
// present into a fresh replay context and its picture read back, beside llvmpipe drawing the same frame in the same
// run. The time inside the device is the sum of its calls' times, taken by forwarding devices (bench/support/DeviceTime); the
// rest of the replay is outside it. The picture is compared once with llvmpipe's and with d3d9sw-scene's, both drawing
// the frame with the half-pixel correction that the translated Vuld vertex programs apply. llvmpipe's frames are timed
// as bench_d3d9_frame times them (21 frames less one), so its set-up drops out; the replay's time holds the uploads
// and the program's translation. D3D9SW_THREADS=1 in the environment times the replay on the device's one thread.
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
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using threed::bench::HeavyFrame;

constexpr std::uint32_t kSeed = 20261213;
constexpr int kReplays = 5;
constexpr int kOracleExtra = 20;
constexpr const char* kProgram = "bench_replay_frame";

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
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

// The back buffer's pixels, blue, green, red, alpha.
std::vector<std::uint8_t> readBack(quelt3d::ReplayContext& context)
{
    const std::unique_ptr<quelt3d::ReplayCanvas> canvas =
        context.blitToCanvas(HeavyFrame::width, HeavyFrame::height, false);
    std::vector<std::uint8_t> pixels;
    if (canvas->lockBeforeReading()) {
        const std::uint8_t* data = canvas->getData();
        pixels.assign(data, data + canvas->getBytesPerRow() * canvas->getHeight());
        canvas->unlockAfterReading();
    }
    return pixels;
}

// Replays every command into a new context (debug mode, so that a failed clear or draw shows as an error) and reads
// the back buffer back, both timed: the device may hold draws back until their pixels are read. `picture` receives
// the back buffer when given.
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
    const Clock::time_point start = Clock::now();
    replayAll(commands, context, result);
    result.device = threed::bench::deviceTime();
    const Clock::time_point read = Clock::now();
    std::vector<std::uint8_t> pixels = readBack(context);
    result.readBack = secondsSince(read);
    result.seconds = secondsSince(start);
    threed::bench::setDeviceTiming(false);
    if (picture)
        *picture = std::move(pixels);
    return result;
}

// The best of `kReplays` replays with the device's calls timed and of as many without, taken in turns so that
// the machine's load weighs on both alike.
struct BestReplays {
    Replay timed;
    Replay plain;
};

BestReplays bestReplays(const std::vector<quelt3d::commands::Command3D*>& commands)
{
    BestReplays best;
    for (int i = 0; i < kReplays; ++i)
        for (const bool timeDevice : {true, false}) {
            Replay& kept = timeDevice ? best.timed : best.plain;
            const Replay next = replay(commands, timeDevice);
            std::printf("  replay %d%-25s %8.3f ms\n", i + 1, timeDevice ? ", device calls timed:" : ":",
                        next.seconds * 1e3);
            std::fflush(stdout);
            if (i == 0 || next.seconds < kept.seconds)
                kept = next;
        }
    return best;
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

// The replay's rate over llvmpipe's; "n/a" without a rate of llvmpipe.
void printRatio(const char* label, double replaySeconds, double oracleRate)
{
    if (oracleRate > 0)
        std::printf("  %-29s %8.3f\n", label, 1.0 / replaySeconds / oracleRate);
    else
        std::printf("  %-29s      n/a\n", label);
}

void printReplay(const Replay& timed, const Replay& plain)
{
    const double outside = timed.seconds - timed.device.seconds - timed.readBack;
    std::printf("  context construction:         %8.3f ms\n", timed.construction * 1e3);
    std::printf("  replay, to the picture read:  %8.3f ms (%.3f frames/s), best of %d\n", timed.seconds * 1e3,
                1.0 / timed.seconds, kReplays);
    std::printf("    inside the device's calls:  %8.3f ms in %llu calls, the picture's read-back apart\n",
                timed.device.seconds * 1e3,
                static_cast<unsigned long long>(timed.device.calls));
    std::printf("    reading the picture back:   %8.3f ms, the draws held back drawn\n", timed.readBack * 1e3);
    std::printf("    outside the device:         %8.3f ms = %.2f %% of the replay\n", outside * 1e3,
                100.0 * outside / timed.seconds);
    std::printf("  replay without call timing:   %8.3f ms (%.3f frames/s)\n", plain.seconds * 1e3, 1.0 / plain.seconds);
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

int main()
{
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
    std::printf("replays of the capture, command 1 to present and the picture read back, in turns with and without the device's calls timed:\n");
    const BestReplays best = bestReplays(capture.commands);

    using threed::bench::writeHeavyFrameCorrected;
    const threed::bench::HeavyFrameScenes one = writeHeavyFrameCorrected(folder, kSeed, 1);
    const threed::bench::HeavyFrameScenes many = writeHeavyFrameCorrected(folder, kSeed, 1 + kOracleExtra);
    if (one.device.empty()) {
        std::fprintf(stderr, "%s: the token shaders did not assemble\n", kProgram);
        return 1;
    }
    const std::filesystem::path oraclePicture = folder / "oracle.png";
    const std::vector<threed::bench::SceneSide> sides = {
        {"llvmpipe, LP_NUM_THREADS=1", "LP_NUM_THREADS=1", GL_SCENE, one.oracle, many.oracle, kOracleExtra},
        {"llvmpipe, default threads", "", GL_SCENE, one.oracle, many.oracle, kOracleExtra},
    };
    std::printf("llvmpipe's runs (%d rounds in turns):\n", kReplays);
    const std::vector<threed::bench::SceneTimes> times = threed::bench::timeInTurns(sides, kReplays, oraclePicture);
    const double single = times[0].framesPerSecond(kOracleExtra);
    const double threaded = times[1].framesPerSecond(kOracleExtra);
    const std::vector<std::uint8_t> oracle = drawnPicture(GL_SCENE, one.oracle, oraclePicture);
    const std::vector<std::uint8_t> device = drawnPicture(D3D9SW_SCENE, one.device, folder / "device.png");

    std::printf("heavy 1920x1080 frame as a capture (200 draws, overdraw 4, depth, a 17-instruction Vuld fragment "
                "program with 2 mip-mapped fetches, a quarter blended)\n");
    std::printf("  capture:                      %zu commands, %.1f MB of payloads\n", capture.commands.size(),
                double(payloadBytes) / 1e6);
    std::printf("  replay errors:                %d%s%s\n", first.errors, first.errors ? ", first " : "",
                first.firstError.c_str());
    printReplay(best.timed, best.plain);
    std::printf("  llvmpipe, LP_NUM_THREADS=1:   %s\n", threed::bench::rateText(sides[0], times[0]).c_str());
    std::printf("  llvmpipe, default threads:    %s\n", threed::bench::rateText(sides[1], times[1]).c_str());
    printRatio("replay / llvmpipe 1 thread:", best.plain.seconds, single);
    printRatio("replay / llvmpipe default:", best.plain.seconds, threaded);
    std::printf("pictures (the oracle tests allow 0.1 %% of the pixels to differ):\n");
    printComparison("replay beside llvmpipe:", replayed, oracle);
    printComparison("d3d9sw-scene beside llvmpipe:", device, oracle);
    printComparison("replay beside d3d9sw-scene:", replayed, device);
    std::filesystem::remove_all(folder);
    return 0;
}
