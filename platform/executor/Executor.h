// Executor: runs posted work later on the thread that owns it (the main thread's event loop).
#pragma once

#include <functional>

namespace platform {

class Executor {
public:
    virtual ~Executor();
    // Queues the work; callable from any thread.
    virtual void post(std::function<void()> work) = 0;
};

}
