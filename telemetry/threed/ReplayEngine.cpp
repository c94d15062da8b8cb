// The replay engine: starting and stopping its replay threads, and the process's count of them for shutdown.
#include "telemetry/threed/ReplayEngine.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace telemetry {

namespace {

// The replay threads still running, so that shutdown can stop them and wait for them.
class LiveThreads {
public:
    void enter(const std::shared_ptr<Quelt3DReplayThread>& worker)
    {
        std::lock_guard lock(mutex_);
        // Stored as a weak_ptr, so being listed here does not keep a worker alive.
        workers_[worker.get()] = worker;
    }

    void leave(const Quelt3DReplayThread* worker)
    {
        {
            std::lock_guard lock(mutex_);
            workers_.erase(worker);
        }
        ended_.notify_all();
    }

    void stopAndWait()
    {
        std::unique_lock lock(mutex_);
        // A worker that is already gone yields no share and needs no stop, but its entry still
        // counts until its thread calls leave.
        for (const auto& [key, worker] : workers_)
            if (const std::shared_ptr<Quelt3DReplayThread> live = worker.lock())
                live->stop();
        // Waiting releases mutex_, which leave needs to remove its entry; the wait ends when the
        // last one has gone.
        ended_.wait(lock, [this] { return workers_.empty(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::unordered_map<const Quelt3DReplayThread*, std::weak_ptr<Quelt3DReplayThread>> workers_;
};

LiveThreads& liveThreads()
{
    static LiveThreads* threads = new LiveThreads;  // outlives every replay thread
    return *threads;
}

// Starts the thread serving `worker`; it holds its own share, so the engine may let go at any time.
void startThread(const std::shared_ptr<Quelt3DReplayThread>& worker)
{
    const Quelt3DReplayThread* key = worker.get();
    // Registered before the thread exists, so a thread that ends at once cannot call leave ahead
    // of its enter.
    liveThreads().enter(worker);
    try {
        std::thread([owned = worker, key]() mutable {
            owned->serve();
            // The share is dropped before leave, so that shutdown cannot finish waiting while this
            // thread still holds the worker.
            owned.reset();
            liveThreads().leave(key);
        }).detach();
    } catch (...) {
        // No thread will run to call leave, and an entry left behind would make stopAndWait wait
        // forever.
        liveThreads().leave(key);
        throw;
    }
}

}

ReplayEngine::ReplayEngine(uint32_t run, int32_t movieVersion, quelt3d::CompressedTextureFormat textureFormat,
                           bool wireFrame, RunList& runs)
    : run_(run), runs_(runs)
{
    restart(movieVersion, textureFormat, wireFrame);
}

ReplayEngine::~ReplayEngine()
{
    stopWorker();
}

void ReplayEngine::restart(int32_t movieVersion, quelt3d::CompressedTextureFormat textureFormat, bool wireFrame)
{
    // The old worker is told to stop but not waited for, so its thread may still be finishing when
    // the new one starts.
    stopWorker();
    auto worker = std::make_shared<Quelt3DReplayThread>(run_, movieVersion, textureFormat, wireFrame, runs_);
    startThread(worker);
    // Set only once the thread has started: if creating or starting it throws, worker_ stays null,
    // which the other methods take as no replay.
    worker_ = std::move(worker);
}

void ReplayEngine::addSeekRequest(uint32_t command)
{
    // Requests to a failed worker are dropped without notice.
    if (worker_ && !worker_->failed())
        worker_->post(command);
}

void ReplayEngine::cancelAllSeekRequests()
{
    if (worker_)
        worker_->cancelAll();
}

bool ReplayEngine::takeResult(ReplayResult& held)
{
    if (!worker_)
        return false;
    std::optional<ReplayResult> result = worker_->takeResult();
    if (!result)
        return false;
    // `held` is written only when there is a new result, so the caller keeps the previous one
    // otherwise.
    held = std::move(*result);
    return true;
}

float ReplayEngine::getProgress() const
{
    return worker_ ? worker_->progress() : 0.0f;
}

void ReplayEngine::stopWorker()
{
    if (worker_)
        worker_->stop();
    worker_.reset();
}

void shutdownReplayThreads()
{
    liveThreads().stopAndWait();
}

int64_t errorFrameAt(const TelemetryDataBase& database, uint64_t time)
{
    return int64_t(database.getFrameAtTime(time)) + 1;
}

}
