// The process's open-file descriptors: how many more it may open, and raising its limit.
#pragma once

#include <cstddef>

namespace platform {

// Raises the soft limit on open descriptors to the hard one; false when that failed.
bool raiseDescriptorLimit();

// How many more descriptors the process may open now: its soft limit less those open, wherever they lie (0 when none
// is left to count them with); SIZE_MAX without a limit or a way to count them.
std::size_t descriptorsLeft();

}
