// The worker universe and the thread that runs its script.
#include "tools/kernel_lua/Worker.h"

#include "tools/kernel_lua/ChunkFile.h"

#include <cstdio>
#include <exception>

namespace kernel_lua {

namespace {

// Runs one script on a separate thread in a universe that no other state shares here. Opening
// comes first, starting launches the thread, and finishing joins it; the failure flag needs no
// lock because it is read after that join.
void reportFailure(const char* message)
{
    std::fprintf(stderr, "kernel-lua: worker: %s\n", message ? message : "(error object is not a string)");
}

}

Worker::~Worker()
{
    // The thread uses the state, so it must have ended before anything is closed.
    finish();
    if (state_)
        ZtLuaState_close(state_);
    ZtLuaUniverse_close(universe_);
}

bool Worker::open(ZtDebugger* debugger)
{
    universe_ = ZtLuaUniverse_open(debugger, "Worker Universe");
    state_ = universe_ ? ZtLuaState_open(universe_) : nullptr;
    return state_ != nullptr;
}

void Worker::start(const char* path)
{
    // Only the pointer is captured, so the path must stay valid until the thread has read the
    // file.
    thread_ = std::thread([this, path] { run(path); });
}

bool Worker::finish()
{
    if (thread_.joinable())
        thread_.join();
    return !failed_;
}

void Worker::run(const char* path)
{
    try {
        if (loadChunkFile(state_, path) == 0 && lua_pcall(state_, 0, 0, 0) == 0)
            return;
        // Both a failed load and a failed call leave their message on top.
        reportFailure(lua_tostring(state_, -1));
    } catch (const ZtLuaException& exception) {
        reportFailure(exception.message());
    } catch (const std::exception& exception) {
        reportFailure(exception.what());
    }
    failed_ = true;
    lua_settop(state_, 0);
}

}
