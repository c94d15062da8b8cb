// The C++ heap bytes a benchmark program holds: every operator new and delete of the program is counted.
#pragma once

#include <cstdint>

namespace bench {

int64_t HeapBytes();

}
