// The length of a telemetry stream's whole values, found by reading a file through the stream reader.
#pragma once

#include <cstdint>

namespace telemetry {

// The bytes of whole values at the start of the file open at `file`, read where they are up to `length`: the stream
// up to the end of its last whole value; where the reader rejects a byte, up to the end of the values taken before.
uint64_t wholeValuesLength(int file, uint64_t length);

}
