// Writing a dictionary as a version 2 binary file with one segment.
#pragma once

#include "app/lexivor/WriteTable.h"

#include <cstdint>
#include <string>

namespace rostek_private {

struct BinaryWriteOptions {
    // Without keys only the values are written, in index order.
    bool keys = true;
    bool bigEndian = false;
    uint32_t base = 0;
};

// False when a key, value or secondary text is longer than its 16-bit length field holds.
bool WriteBinaryDictionary(const WriteTable& table, const BinaryWriteOptions& options, std::string& out);

}
