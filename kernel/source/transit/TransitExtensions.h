// Inside the transit queues: the registered extensions.
#pragma once

#include "kernel/source/transit/ZtTransitQueue.h"

namespace kernel::transit {

// The first registered extension that accepts the type; false when none does.
bool findExtension(int type, ZtTransitExtension& extension);
// The extension that packed an item of the type.
ZtTransitExtension extensionFor(int type);

}
