// The main thread's event loop as an executor: work posted from any thread runs there, in order.
#pragma once

#include "platform/executor/Executor.h"

#include <memory>

namespace kirn::app {

// Made on the main thread, with the application existing. Work posted after it is gone is dropped.
std::shared_ptr<platform::Executor> AdaptCurrentEventLoopAsExecutor();

}
