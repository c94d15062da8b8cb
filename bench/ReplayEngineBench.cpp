// The replay engine on the seeded heavy 1920x1080 frame (bench/support/HeavyFrameCommands) as a run: stepping through
// it draw by draw, each step continuing the last, beside a fresh direct replay per step (the cost without the
// engine's kept context); a replay to its present beside a direct replay; and a thread adding runs while the engine
// replays, its longest wait for the run list's lock beside the replay's length. All in one run of the program.
#include "bench/support/HeavyFrame.h"
#include "bench/support/HeavyFrameCommands.h"
#include "quelt3d/ReplayContext.h"
#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"
#include "telemetry/threed/ReplayEngine.h"
#include "telemetry/threed/ReplayTestHooks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using quelt3d::commands::Command3D;
using quelt3d::commands::CommandType;

constexpr std::uint32_t kSeed = 20261213;
constexpr int kReplays = 3;
// Steps of the draw-by-draw walk timed with fresh direct replays: every tenth draw.
constexpr int kDirectStepEvery = 10;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The heavy frame decoded into a new run of the process's run list.
std::uint32_t heavyFrameRun()
{
    quelt3d::testing::CaptureWriter writer;
    for (const auto& command : threed::bench::heavyFrameCommands(threed::bench::makeHeavyFrame(kSeed)))
        writer.write(*command);
    writer.frame();
    std::uint32_t run = 0;
    {
        telemetry::RunListGuard list(true);
        run = list.list().addRun();
    }
    telemetry::RunGuard guard(run, true);
    telemetry::TelemetryDataBase& database = *guard.run()->database;
    telemetry::TelemetryDataBaseBuilder builder(database, false);
    telemetry::TelemetryStreamDecoder decoder(database.strings, builder);
    decoder.feed(writer.bytes().data(), writer.bytes().size());
    decoder.finish();
    return run;
}

struct Commands {
    std::vector<Command3D*> all;  // command 1 first
    std::vector<std::uint32_t> draws;
    std::uint32_t present = 0;
};

Commands commandsOf(std::uint32_t run)
{
    Commands commands;
    telemetry::RunGuard guard(run, false);
    const telemetry::TelemetryDataBase& database = *guard.run()->database;
    for (std::uint32_t i = 1; i < database.threeDCommands.size(); ++i) {
        Command3D* command = database.threeDCommands.at(i);
        commands.all.push_back(command);
        if (command->getType() == CommandType::Cmd_Context3D_drawTriangles)
            commands.draws.push_back(i);
        if (command->getType() == CommandType::Cmd_Context3D_present && commands.present == 0)
            commands.present = i;
    }
    return commands;
}

// A fresh context replaying commands 1 to `last` and reading the back buffer, as the engine's first request does.
double directReplay(const Commands& commands, std::uint32_t last)
{
    const Clock::time_point start = Clock::now();
    quelt3d::ReplayContext context(17);
    context.setDebugMode(true);
    for (std::uint32_t i = 0; i < last; ++i) {
        try {
            commands.all[i]->replay(context);
        } catch (int) {
        }
    }
    context.blitToCanvas(threed::bench::HeavyFrame::width, threed::bench::HeavyFrame::height, false);
    return secondsSince(start);
}

// The time from a request to its result.
double engineStep(telemetry::ReplayEngine& engine, std::uint32_t command)
{
    const Clock::time_point start = Clock::now();
    engine.addSeekRequest(command);
    telemetry::ReplayResult result;
    while (!engine.takeResult(result))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return secondsSince(start);
}

void stepThroughDraws(std::uint32_t run, const Commands& commands)
{
    telemetry::ReplayEngine engine(run, 17, quelt3d::CompressedTextureFormat::none, false);
    double engineTotal = 0, engineSampled = 0, directSampled = 0, longestStep = 0;
    int sampled = 0;
    for (std::size_t k = 0; k < commands.draws.size(); ++k) {
        const double step = engineStep(engine, commands.draws[k]);
        engineTotal += step;
        longestStep = std::max(longestStep, step);
        if (k % kDirectStepEvery == 0) {
            engineSampled += step;
            directSampled += directReplay(commands, commands.draws[k]);
            ++sampled;
        }
    }
    std::printf("stepping through the %zu draws, each step a request after the last result:\n", commands.draws.size());
    std::printf("  engine, all steps:               %9.3f ms (%.3f ms a step, longest %.3f ms)\n", engineTotal * 1e3,
                engineTotal * 1e3 / double(commands.draws.size()), longestStep * 1e3);
    std::printf("  every %dth step (%d steps):      engine %9.3f ms beside a fresh direct replay per step %9.3f ms "
                "(x%.1f)\n",
                kDirectStepEvery, sampled, engineSampled * 1e3, directSampled * 1e3,
                engineSampled > 0 ? directSampled / engineSampled : 0.0);
}

void replayToPresent(std::uint32_t run, const Commands& commands)
{
    double engineBest = 0, directBest = 0;
    for (int i = 0; i < kReplays; ++i) {
        telemetry::ReplayEngine engine(run, 17, quelt3d::CompressedTextureFormat::none, false);
        const double viaEngine = engineStep(engine, commands.present);
        const double direct = directReplay(commands, commands.present);
        engineBest = i == 0 ? viaEngine : std::min(engineBest, viaEngine);
        directBest = i == 0 ? direct : std::min(directBest, direct);
    }
    std::printf("replay of command 1 to the present (%u), a fresh context, best of %d:\n", commands.present, kReplays);
    std::printf("  engine, request to result:       %9.3f ms\n", engineBest * 1e3);
    std::printf("  direct replay and read-back:     %9.3f ms (engine / direct %.3f)\n", directBest * 1e3,
                directBest > 0 ? engineBest / directBest : 0.0);
}

// A thread adds a run every millisecond while the engine replays the frame to its present. The replay thread's hook
// times its longest command: a writer should wait no longer than about one.
void addRunsDuringAReplay(std::uint32_t run, const Commands& commands)
{
    double longestCommand = 0;
    Clock::time_point previous{};
    telemetry::setReplayCommandHook([&](std::uint32_t, std::uint32_t index) {
        const Clock::time_point now = Clock::now();
        if (index > 1)
            longestCommand = std::max(longestCommand, std::chrono::duration<double>(now - previous).count());
        previous = now;
    });
    telemetry::ReplayEngine engine(run, 17, quelt3d::CompressedTextureFormat::none, false);
    telemetry::setReplayCommandHook(nullptr);
    std::atomic<bool> replaying{true};
    double longestWait = 0, totalWait = 0;
    std::vector<std::uint32_t> added;
    std::thread adder([&] {
        while (replaying) {
            const Clock::time_point asked = Clock::now();
            {
                telemetry::RunListGuard list(true);
                const double wait = secondsSince(asked);
                longestWait = std::max(longestWait, wait);
                totalWait += wait;
                added.push_back(list.list().addRun());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const double replay = engineStep(engine, commands.present);
    replaying = false;
    adder.join();
    telemetry::RunListGuard list(true);
    for (const std::uint32_t id : added)
        list.list().closeRun(id);
    std::printf("a thread adding a run every millisecond during a replay to the present:\n");
    std::printf("  replay:                          %9.3f ms\n", replay * 1e3);
    std::printf("  runs added:                      %9zu, mean wait for the list %.3f ms\n", added.size(),
                added.empty() ? 0.0 : totalWait * 1e3 / double(added.size()));
    std::printf("  longest wait for the list:       %9.3f ms (%.2f %% of the replay; its longest command %.3f ms)\n",
                longestWait * 1e3, 100.0 * longestWait / replay, longestCommand * 1e3);
}

}

int main()
{
    const std::uint32_t run = heavyFrameRun();
    const Commands commands = commandsOf(run);
    if (commands.draws.empty() || commands.present == 0) {
        std::fprintf(stderr, "bench_replay_engine: the heavy frame has no draws or no present\n");
        return 1;
    }
    std::printf("heavy 1920x1080 frame as a run: %zu commands, %zu draws\n", commands.all.size(),
                commands.draws.size());
    stepThroughDraws(run, commands);
    replayToPresent(run, commands);
    addRunsDuringAReplay(run, commands);
    telemetry::shutdownReplayThreads();
    return 0;
}
