// Runs for replay tests: filled from a capture as a live connection fills them, or with commands that log their
// replays; and waiting for an engine's results (the quad scene's captures in QuadScene.h).
#pragma once

#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"
#include "telemetry/threed/ReplayEngine.h"
#include "telemetry/threed/tests/support/QuadScene.h"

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
