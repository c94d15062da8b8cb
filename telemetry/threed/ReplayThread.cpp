// The replay thread's worker: its loop, its requests and results, and its end.
#include "telemetry/threed/ReplayThread.h"

#include "telemetry/capture/MainThreadPump.h"

#include "platform/consolelog/ConsoleLog.h"

#include <chrono>

namespace telemetry {

namespace {

// How long an idle worker waits before it looks at its stop flag again, should a wake-up go amiss.
constexpr std::chrono::milliseconds idleWait(1000);

}

Quelt3DReplayThread::Quelt3DReplayThread(uint32_t run, int32_t movieVersion,
                                         quelt3d::CompressedTextureFormat textureFormat, bool wireFrame, RunList& runs)
    : run_(run), runs_(runs), hook_(replayCommandHook()),
      state_(std::make_unique<ReplayState>(movieVersion, textureFormat, wireFrame))
{
}

void Quelt3DReplayThread::post(uint32_t command)
{
    requests_.post(command);
}

// Requests still queued never start. For one already under way, the flag stays set until `serve`
// takes its next request, so the result of the abandoned replay is dropped.
void Quelt3DReplayThread::cancelAll()
{
    requests_.clear();
    cancel_ = true;
}

std::optional<ReplayResult> Quelt3DReplayThread::takeResult()
{
    // Results queued before the failure are withheld too, even while `serve` has yet to clear
    // them.
    if (failed_)
        return std::nullopt;
    return results_.tryTake();
}

void Quelt3DReplayThread::stop()
{
    // Both flags are set before the wake-up, so a worker roused by it finds `stop_` already true;
    // `cancel_` cuts short a replay under way.
    cancel_ = true;
    stop_ = true;
    requests_.wake();
}

void Quelt3DReplayThread::serve()
{
    try {
        for (;;) {
            const std::optional<uint32_t> request = requests_.waitTake(idleWait);
            // Tested before the request is looked at, so one taken while stopping is not replayed.
            if (stop_)
                break;
            if (!request)
                continue;
            cancel_ = false;
            ReplayResult result = replay(*request);
            if (!cancel_)
                results_.post(std::move(result));
        }
    } catch (const std::exception& error) {
        fail(&error);
    } catch (...) {
        fail(nullptr);
    }
    // Reached after a stop and after a failure alike, still on the replay thread, where the
    // context has to be deleted.
    results_.clear();
    requests_.clear();
    state_.reset();
}

ReplayResult Quelt3DReplayThread::replay(uint32_t command)
{
    const ReplayControl control{runs_, run_, cancel_, progress_, hook_};
    ReplayResult result;
    result.command = command;
    // Must come before the reads below: targets and errors describe the context as this replay
    // leaves it.
    result.canvas = replayUpTo(*state_, command, control);
    result.renderTarget = state_->targets.resultTarget();
    result.surface = state_->targets.resultSurface();
    result.errorCode = state_->errorCode;
    result.errorTime = state_->errorTime;
    result.errorText = state_->errorText;
    return result;
}

void Quelt3DReplayThread::fail(const std::exception* error)
{
    // Set first, so the main thread gets no more results while the exception is being logged and
    // reported.
    failed_ = true;
    platform::LogExceptionWithStack(error);
    postSeriousError(int32_t(run_));
}

}
