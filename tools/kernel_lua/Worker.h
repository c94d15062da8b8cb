// The worker of --worker: a universe "Worker Universe" whose one state runs a script on a thread
// of its own, beside the driver's main script.
#pragma once

#include "kernel/Tessivar.h"

#include <thread>

namespace kernel_lua {

class Worker {
public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Waits for the script when it still runs, then closes the universe.
    ~Worker();

    // False when the universe or its state did not open; a null debugger opens it without one.
    bool open(ZtDebugger* debugger);
    lua_State* state() const { return state_; }
    // Runs the file in the worker's state on a new thread.
    void start(const char* path);
    // Waits for the script to end; false when it failed, its message already on standard error
    // as "kernel-lua: worker: MESSAGE".
    bool finish();

private:
    void run(const char* path);

    ZtLuaUniverse* universe_ = nullptr;
    lua_State* state_ = nullptr;
    std::thread thread_;
    bool failed_ = false;  // written by the thread, read after it ended
};

}
