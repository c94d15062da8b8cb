// A map of 32-bit ids handed out densely from 0 to 32-bit ids: direct blocks while they stay well filled, an IdMap past them.
#pragma once

#include "telemetry/capture/browser/IdMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace telemetry {

class DenseIdMap {
public:
    // The value kept for `key`, 0 when none.
    uint32_t find(uint32_t key) const
    {
        const size_t block = key / blockSize;
        if (block < blocks_.size() && blocks_[block]) {
            const uint32_t value = blocks_[block][key % blockSize];
            if (value != 0)
                return value;
        }
        return sparse_.find(key);
    }

    // Keeps `value` (not 0) for `key` (below 0xFFFFFFFF), which has none yet.
    void add(uint32_t key, uint32_t value)
    {
        ++count_;
        if (key >= directLimit()) {
            sparse_.add(key, value);
            return;
        }
        const size_t block = key / blockSize;
        if (block >= blocks_.size())
            blocks_.resize(block + 1);
        if (!blocks_[block])
            blocks_[block].reset(new uint32_t[blockSize]());
        blocks_[block][key % blockSize] = value;
    }

private:
    // Blocks of their own, so growing copies nothing and touches no page twice.
    static constexpr size_t blockSize = 512;

    // The blocks cover at most eight keys per value kept (plus a block), so scattered keys cost no more
    // than the IdMap would.
    size_t directLimit() const { return 8 * count_ + blockSize; }

    std::vector<std::unique_ptr<uint32_t[]>> blocks_;
    IdMap sparse_;
    size_t count_ = 0;
};

}
