// Executor interface.
#include "platform/executor/Executor.h"

namespace platform {

// Defines the interface's virtual destructor out of line.
Executor::~Executor() = default;

}
