// quelt3d-replay: replays a capture's recorded 3D commands into a new context and writes its active target as a PNG.
#include "quelt3d/ReplayContext.h"
#include "quelt3d/commands/Commands.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "tools/CaptureDecoding.h"
#include "tools/replay/EngineReplay.h"
#include "tools/replay/FrameOption.h"
#include "tools/replay/ReplayOptions.h"
#include "tools/replay/ReplayPicture.h"
#include "tools/replay/StandbyBuilder.h"
#include "tools/texture/PngRgba.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>

namespace {

constexpr const char* kProgram = "quelt3d-replay";

// Replays commands 1 to `last`, printing one line per error code a command raised.
void replayCommands(const telemetry::TelemetryDataBase& database, std::uint64_t last, quelt3d::ReplayContext& context)
{
    // The list is counted from 1 and last is included; slot 0 is no command.
    for (std::uint64_t index = 1; index <= last; ++index) {
        quelt3d::commands::Command3D* command = database.threeDCommands.at(index);
        if (!command)
            continue;
        // A command that raises an error code does not stop the replay: the code goes to standard
        // output as part of the result, and the next command runs on whatever state the failed one
        // left. Exceptions of types other than these two leave the function.
        try {
            command->replay(context);
        } catch (int code) {
            std::cout << "error " << code << " command " << command->commandId << ": " << *command << "\n";
        } catch (const std::bad_alloc&) {
            std::cerr << kProgram << ": command " << command->commandId << ": out of memory\n";
        }
    }
}

}

// Exit status: 0 with the picture written; 1 when the capture, the picture or standard output
// fails; 2 on bad usage; 3 when the frame or command asked for is not there; 4 when no target is
// active at the end. With the engine option the status is that of replayThroughEngine.
int main(int argc, char** argv)
{
    const std::optional<replay::ReplayOptions> options = replay::parseReplayOptions(argc, argv);
    if (!options) {
        std::cerr << replay::kUsage;
        return 2;
    }
    if (options->engine.enabled)
        return replay::replayThroughEngine(*options);
    std::ifstream in;
    if (!telemetry::openCapture(in, kProgram, options->capture, std::cerr))
        return 1;
    telemetry::TelemetryDataBase database(0);
    const std::unique_ptr<telemetry::TelemetryDataBaseBuilder> builder = replay::makeBuilder(database,
        options->standbyUntil);
    if (telemetry::decodeCapture(in, kProgram, options->capture, telemetry::PiecePlan::asRead(), database, *builder,
                                 std::cerr) != telemetry::CaptureDecoding::decoded)
        return 1;
    // The list's size counts the unused slot 0, so a size of 5 means commands 1 to 4. An empty
    // list is tested first because subtracting from an unsigned 0 would wrap to a huge count.
    const std::uint64_t commands = database.threeDCommands.size() > 0 ? database.threeDCommands.size() - 1 : 0;
    std::uint64_t last = options->lastCommand;
    // A frame takes precedence over a command number, which is range-checked only when no frame
    // was given.
    if (options->frame) {
        const std::optional<std::uint64_t> ofFrame = replay::lastCommandOfFrame(database, *options->frame);
        if (!ofFrame) {
            std::cerr << kProgram << ": frame " << *options->frame << " holds no 3D command\n";
            return 3;
        }
        last = *ofFrame;
    } else if (last == 0 || last > commands) {
        std::cerr << kProgram << ": no command " << options->lastCommandText << ": the capture holds " << commands
                  << " 3D commands\n";
        return 3;
    }
    quelt3d::ReplayContext context(options->version, options->transcode,
        options->softwareStage ? quelt3d::RenderStageKind::software : quelt3d::RenderStageKind::direct3D9);
    context.setDebugMode(options->debugMode);
    context.setWireFrameMode(options->wireFrame);
    replayCommands(database, last, context);
    const replay::ActiveTarget target = replay::activeTarget(context);
    std::cout << replay::pictureLine(target) << "\n";
    // The picture line is printed even without a target; a report that did not reach standard
    // output turns status 4 into 1.
    if (target.kind == replay::ActiveTarget::Kind::none)
        return std::cout.flush() ? 4 : 1;
    if (!texture::writeRgbaPng(options->picture, std::uint32_t(target.width), std::uint32_t(target.height),
                               replay::readRgba(context, target))) {
        std::cerr << kProgram << ": cannot write " << options->picture << "\n";
        return 1;
    }
    return std::cout.flush() ? 0 : 1;
}
