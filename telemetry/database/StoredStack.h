// Reading a stored stack: its length, then its entries, all inside one block of its store.
#pragma once

#include "telemetry/database/SegmentedArray.h"

#include <cstdint>

namespace telemetry {

using StackStore = SegmentedArray<uint32_t, 16>;

struct StoredStack {
    const uint32_t* entries = nullptr;
    uint32_t length = 0;

    const uint32_t* begin() const { return entries; }
    const uint32_t* end() const { return entries + length; }
    bool empty() const { return length == 0; }
};

// The stack whose length is stored at `index`; empty for index 0 and for a length that reaches
// past the block or the store.
inline StoredStack storedStackAt(const StackStore& store, uint32_t index)
{
    const uint32_t size = store.size();
    if (index == 0 || index >= size)
        return {};
    const uint32_t length = store.at(index);
    const uint32_t roomInBlock = StackStore::blockMask - (index & StackStore::blockMask);
    if (length == 0 || length > roomInBlock || length >= size - index)
        return {};
    return {&store.at(index + 1), length};
}

}
