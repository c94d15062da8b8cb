// The --engine replay: a run of the process run list, one replay engine, its results printed as they come.
#include "tools/replay/EngineReplay.h"

#include "telemetry/database/RunList.h"
#include "telemetry/threed/ProgramEdits.h"
#include "telemetry/threed/ReplayEngine.h"
#include "tools/CaptureDecoding.h"
#include "tools/texture/PngRgba.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <thread>

namespace replay {

namespace {

// Decodes a capture into a new run, checks the requested commands against it, stores a shader edit
// if asked, then sends the commands to one replay engine. Each result is printed before the next
// command is requested, and the last one supplies the picture. The engine is gone before the
// replay threads are shut down, and each failure maps to an exit status.
constexpr const char* kProgram = "quelt3d-replay";

// Unusable also covers standard output that cannot be flushed, since the printed results are part
// of what the run delivers.
enum Status { done = 0, unusable = 1, noCommand = 3, noPicture = 4, editRefused = 5 };

// The capture decoded into a new run; none (told on standard error) when it cannot be.
std::optional<std::uint32_t> loadRun(const std::string& capture)
{
    std::ifstream in;
    if (!telemetry::openCapture(in, kProgram, capture, std::cerr))
        return std::nullopt;
    std::uint32_t run = 0;
    {
        // The list guard ends with this block, so the run list is not held while the capture is
        // decoded under the run's own guard.
        telemetry::RunListGuard list(true);
        run = list.list().addRun();
    }
    telemetry::RunGuard guard(run, true);
    telemetry::TelemetryDataBase& database = *guard.run()->database;
    telemetry::TelemetryDataBaseBuilder builder(database, false);
    if (telemetry::decodeCapture(in, kProgram, capture, telemetry::PiecePlan::asRead(), database, builder,
                                 std::cerr) != telemetry::CaptureDecoding::decoded)
        return std::nullopt;
    return run;
}

// Every requested command lies in the run; otherwise says which does not.
bool commandsExist(std::uint32_t run, const std::vector<std::uint64_t>& commands)
{
    telemetry::RunGuard guard(run, false);
    // Entry 0 is not counted as a command: with 11 entries the valid numbers are 1 to 10.
    const std::uint64_t recorded = guard.run()->database->threeDCommands.size() - 1;
    for (const std::uint64_t command : commands)
        if (command == 0 || command > recorded) {
            std::cerr << kProgram << ": no command " << command << ": the capture holds " << recorded
                      << " 3D commands\n";
            return false;
        }
    return true;
}

std::optional<std::string> readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // A file that could not be opened shows here as a failed stream without end of file. An empty
    // file passes and gives an empty text.
    if (!in.eof() && !in) {
        std::cerr << kProgram << ": cannot read " << path << "\n";
        return std::nullopt;
    }
    return text;
}

// Stores the edit of the command's program; the exit status when it cannot be.
std::optional<Status> edit(std::uint32_t run, std::uint32_t command, const EngineOptions& options)
{
    const std::optional<std::string> vertex = readText(options.vertexFile);
    // The fragment file is not tried once the vertex file failed, so one message is printed and
    // the single test below covers both.
    const std::optional<std::string> fragment = vertex ? readText(options.fragmentFile) : std::nullopt;
    if (!fragment)
        return unusable;
    telemetry::RunGuard guard(run, false);
    const quelt3d::shaders::VuldError error =
        telemetry::uploadShaderForCommand(*guard.run()->database, command, vertex->c_str(), fragment->c_str());
    if (error.code == 0)
        return std::nullopt;
    // Goes to standard output with the results: the code, position, length and shader type as
    // numbers, for the caller to parse.
    std::cout << "edit error " << error.code << " " << error.position << " " << error.length << " "
              << int(error.shaderType) << "\n";
    return editRefused;
}

// Blocks until the engine has a result, asking again every millisecond and with no time limit.
// Call it once per seek request, as without a pending request it would wait forever.
telemetry::ReplayResult nextResult(telemetry::ReplayEngine& engine)
{
    telemetry::ReplayResult result;
    while (!engine.takeResult(result))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return result;
}

// A target without pixels (a back buffer of no size) gives no picture, as the engine's script library answers.
bool hasPicture(const telemetry::ReplayResult& result)
{
    return result.canvas && result.canvas->getWidth() > 0 && result.canvas->getHeight() > 0;
}

void printResult(std::uint32_t run, const telemetry::ReplayResult& result)
{
    std::cout << "result " << result.command << " target " << result.renderTarget << " surface " << result.surface;
    if (hasPicture(result))
        std::cout << " picture " << result.canvas->getWidth() << " " << result.canvas->getHeight() << "\n";
    else
        std::cout << " no picture\n";
    if (result.errorCode == 0)
        return;
    // The run is looked up for failed results alone, to turn the error's time into a frame. If the
    // run is gone, frame 0 is printed.
    telemetry::RunGuard guard(run, false);
    const std::int64_t frame = guard.run() ? telemetry::errorFrameAt(*guard.run()->database, result.errorTime) : 0;
    std::cout << "error " << result.errorCode << " frame " << frame << ": " << result.errorText << "\n";
}

bool writePicture(quelt3d::ReplayCanvas& canvas, const std::string& path)
{
    // The pixels may be read just between lock and unlock, so the unlock comes after the PNG is
    // written, whether or not that succeeded. A failed lock is reported like a failed write.
    if (!canvas.lockBeforeReading())
        return false;
    const bool written = texture::writeBgraPng(path, std::uint32_t(canvas.getWidth()),
                                               std::uint32_t(canvas.getHeight()), canvas.getData(),
                                               canvas.getBytesPerRow());
    canvas.unlockAfterReading();
    return written;
}

int replayRun(std::uint32_t run, const ReplayOptions& options)
{
    // Must come before the casts to 32 bits below: command 4294967297 would be cut to 1 and replay
    // the wrong command instead of being refused.
    if (!commandsExist(run, options.engine.commands))
        return noCommand;
    // The edit is stored in the run's database before the engine starts, so even the first seek
    // comes after it. It is made for the first command of the list.
    if (!options.engine.vertexFile.empty())
        if (const std::optional<Status> refused = edit(run, std::uint32_t(options.engine.commands.front()),
                                                       options.engine))
            return *refused;
    telemetry::ReplayEngine engine(run, options.version, options.transcode, options.wireFrame);
    telemetry::ReplayResult result;
    // Each pass overwrites the result, so for "5,9" both are printed but the picture is that of 9.
    for (const std::uint64_t command : options.engine.commands) {
        engine.addSeekRequest(std::uint32_t(command));
        result = nextResult(engine);
        printResult(run, result);
    }
    // Judged by the last result alone; earlier commands without a picture do not change the
    // status.
    if (!hasPicture(result))
        return std::cout.flush() ? noPicture : unusable;
    if (!writePicture(*result.canvas, options.picture)) {
        std::cerr << kProgram << ": cannot write " << options.picture << "\n";
        return unusable;
    }
    return std::cout.flush() ? done : unusable;
}

}

int replayThroughEngine(const ReplayOptions& options)
{
    const std::optional<std::uint32_t> run = loadRun(options.capture);
    if (!run)
        return unusable;
    // replayRun's engine is destroyed as it returns, on every path, so no engine of this run is
    // left when the threads are shut down.
    const int status = replayRun(*run, options);
    telemetry::shutdownReplayThreads();
    return status;
}

}
