// Runs for replay tests: filled from a capture as a live connection fills them, or with commands that log their
// replays; captures of a small drawn scene; and waiting for an engine's results.
#pragma once

#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"
#include "telemetry/threed/ReplayEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace telemetry::testing {

using namespace quelt3d::commands;
using quelt3d::testing::CaptureWriter;

inline uint32_t addRun(RunList& runs)
{
    RunListGuard guard(true, runs);
    return runs.addRun();
}

// Feeds a capture into a run as a connection's data thread does: each piece decoded under the run's exclusive lock.
class RunFeed {
public:
    RunFeed(RunList& runs, uint32_t run) : runs_(runs), run_(run)
    {
        RunGuard guard(run_, true, runs_);
        builder_ = std::make_unique<TelemetryDataBaseBuilder>(*guard.run()->database, false);
        decoder_ = std::make_unique<TelemetryStreamDecoder>(guard.run()->database->strings, *builder_);
    }

    ~RunFeed()
    {
        RunGuard guard(run_, true, runs_);
        decoder_.reset();
        builder_.reset();
    }

    void feed(const uint8_t* bytes, size_t count)
    {
        RunGuard guard(run_, true, runs_);
        if (guard.run())
            decoder_->feed(bytes, count);
    }

    void feed(const std::vector<uint8_t>& bytes) { feed(bytes.data(), bytes.size()); }

private:
    RunList& runs_;
    uint32_t run_;
    std::unique_ptr<TelemetryDataBaseBuilder> builder_;
    std::unique_ptr<TelemetryStreamDecoder> decoder_;
};

// A new run of `runs` holding the capture's commands.
inline uint32_t runOf(RunList& runs, const CaptureWriter& capture)
{
    const uint32_t run = addRun(runs);
    RunFeed(runs, run).feed(capture.bytes());
    return run;
}

// Command indexes in the order they were replayed, from any thread.
class ReplayLog {
public:
    void note(uint32_t command)
    {
        std::lock_guard lock(mutex_);
        replayed_.push_back(command);
    }

    std::vector<uint32_t> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(replayed_, {});
    }

private:
    std::mutex mutex_;
    std::vector<uint32_t> replayed_;
};

// A recorded command of any type whose replay only notes itself.
class LoggedCommand final : public Command3D {
public:
    LoggedCommand(CommandType type, ReplayLog& log) : type_(type), log_(log) {}
    void replay(quelt3d::ReplayContext&) override { log_.note(commandId); }
    CommandType getType() const override { return type_; }
    void dump(std::ostream& out, bool) const override { out << "logged " << int(type_); }
    Command3D* cloneInto(void* memory) const override { return new (memory) LoggedCommand(*this); }
    std::size_t objectSize() const override { return sizeof(LoggedCommand); }

private:
    CommandType type_;
    ReplayLog& log_;
};

// Appends commands to a run as the builder does, one microsecond apart, under the run's exclusive lock.
inline void appendCommands(RunList& runs, uint32_t run, std::vector<Command3D*> commands)
{
    RunGuard guard(run, true, runs);
    TelemetryDataBase& database = *guard.run()->database;
    for (Command3D* command : commands) {
        command->commandId = database.threeDCommands.size();
        command->time = command->commandId;
        database.threeDCommands.append() = command;
        database.threeDCommandTexts.append() = {0, 0};
        if (command->getType() == CommandType::Cmd_Context3D_setRenderToTexture)
            database.hasRenderToTexture = true;
    }
}

// The scene's colours: the clear of frame f and the quad's.
inline std::array<float, 4> clearColour(int frame) { return {float(frame % 4) / 3.0f, 0, 1, 1}; }
constexpr std::array<float, 4> quadColour = {0, 1, 0.5f, 1};

// A 32x32 back buffer (command 1), the quad's program (2 to 4, program 1 uploaded by 3) and buffers (5 to 10), then
// `frames` frames of a clear, a draw of the quad over the middle and a present, each frame 16 ms after the last. The
// setup is frame 1 as scripts number frames, so the scene's frame f (from 0) is frame f + 2 there.
inline CaptureWriter quadScene(int frames)
{
    CaptureWriter capture;
    capture.call<Cmd_Context3D_configureBackBuffer>([](Cmd_Context3D_configureBackBuffer& c) {
        c.width = 32, c.height = 32, c.enableDepthAndStencil = true;
    });
    const std::vector<uint8_t> vertex =
        quelt3d::testing::vuldProgram(quelt3d::shaders::vertexProgram, "mov op, va0\nmov v0, va1\n");
    const std::vector<uint8_t> fragment = quelt3d::testing::vuldProgram(quelt3d::shaders::fragmentProgram, "mov oc, v0\n");
    capture.call<Cmd_Context3D_createProgram>([](Cmd_Context3D_createProgram& c) { c.resultId = 1; });
    capture.call<Cmd_Program3D_upload>([&](Cmd_Program3D_upload& c) {
        c.programId = 1;
        c.vertexProgramAssign(quelt3d::testing::payloadCopy(vertex), quelt3d::testing::payloadSize(vertex));
        c.fragmentProgramAssign(quelt3d::testing::payloadCopy(fragment), quelt3d::testing::payloadSize(fragment));
    });
    capture.call<Cmd_Context3D_setProgram>([](Cmd_Context3D_setProgram& c) { c.program = 1; });
    std::vector<float> vertices;
    for (const auto& [x, y] : {std::pair(-0.5f, 0.5f), {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}}) {
        vertices.insert(vertices.end(), {x, y, 0.5f, 1});
        vertices.insert(vertices.end(), quadColour.begin(), quadColour.end());
    }
    capture.call<Cmd_Context3D_createVertexBuffer>([](Cmd_Context3D_createVertexBuffer& c) {
        c.resultId = 1, c.numVertices = 4, c.data32PerVertex = 8;
    });
    capture.call<Cmd_VertexBuffer3D_upload>([&](Cmd_VertexBuffer3D_upload& c) {
        c.contextId = 1, c.bytesPerVertex = 32, c.numVertices = 4;
        c.srcAssign(quelt3d::testing::payloadCopy(vertices), quelt3d::testing::payloadSize(vertices));
    });
    for (int32_t index = 0; index < 2; ++index)
        capture.call<Cmd_Context3D_setVertexBufferAt>([&](Cmd_Context3D_setVertexBufferAt& c) {
            c.index = index, c.buffer = 1, c.bufferOffset = index * 4, c.format = 64;
        });
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    capture.call<Cmd_Context3D_createIndexBuffer>([](Cmd_Context3D_createIndexBuffer& c) {
        c.resultId = 1, c.numIndices = 6;
    });
    capture.call<Cmd_IndexBuffer3D_upload16>([&](Cmd_IndexBuffer3D_upload16& c) {
        c.indexBufferId = 1, c.count = 6;
        c.sourceAssign(quelt3d::testing::payloadCopy(indices), quelt3d::testing::payloadSize(indices));
    });
    for (int frame = 0; frame < frames; ++frame) {
        const std::array<float, 4> colour = clearColour(frame);
        capture.frameStart();
        capture.call<Cmd_Context3D_clear>([&](Cmd_Context3D_clear& c) {
            c.red = colour[0], c.green = colour[1], c.blue = colour[2], c.alpha = colour[3], c.depth = 1, c.mask = 7;
        });
        capture.call<Cmd_Context3D_drawTriangles>([](Cmd_Context3D_drawTriangles& c) {
            c.indexBufferId = 1, c.numTriangles = 2;
        });
        capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    }
    return capture;
}

// Commands of the quad scene before its frames, and the first command of frame f (from 0).
constexpr uint32_t quadSetupCommands = 10;
constexpr uint32_t quadFrameStart(int frame) { return quadSetupCommands + 1 + uint32_t(frame) * 3; }

// The engine's next result, waited for up to a minute; none when it did not come.
inline std::optional<ReplayResult> nextResult(ReplayEngine& engine)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    ReplayResult result;
    while (!engine.takeResult(result)) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return result;
}

// Waits up to a minute for `condition`; false when it did not hold by then.
template <class Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The canvas's pixel (x, y) as blue, green, red, alpha.
inline std::array<int, 4> pixelOf(quelt3d::ReplayCanvas& canvas, int x, int y)
{
    if (!canvas.lockBeforeReading())
        return {-1, -1, -1, -1};
    const uint8_t* pixel = canvas.getData() + y * canvas.getBytesPerRow() + x * 4;
    const std::array<int, 4> bgra = {pixel[0], pixel[1], pixel[2], pixel[3]};
    canvas.unlockAfterReading();
    return bgra;
}

inline std::array<int, 4> bgraOf(const std::array<float, 4>& rgba)
{
    const auto byte = [](float channel) { return int(channel * 255.0f + 0.5f); };
    return {byte(rgba[2]), byte(rgba[1]), byte(rgba[0]), byte(rgba[3])};
}

}
