// A map of 32-bit ids handed out densely from 0 to 32-bit ids: a direct array while it stays well filled, an IdMap past it.
#pragma once

#include "telemetry/capture/browser/IdMap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace telemetry {

class DenseIdMap {
public:
    // The value kept for `key`, 0 when none.
    uint32_t find(uint32_t key) const
    {
        if (key < direct_.size() && direct_[key] != 0)
            return direct_[key];
        return sparse_.find(key);
    }

    // Keeps `value` (not 0) for `key` (below 0xFFFFFFFF), which has none yet.
    void add(uint32_t key, uint32_t value)
    {
        ++count_;
        if (key >= direct_.size() && key < directLimit())
            direct_.resize(std::min(directLimit(), std::max({size_t(key) + 1, 2 * direct_.size(), minimumDirect})));
        if (key < direct_.size())
            direct_[key] = value;
        else
            sparse_.add(key, value);
    }

private:
    static constexpr size_t minimumDirect = 64;

    // The array holds at most eight slots per value kept (plus a few), so scattered keys cost no more
    // than the IdMap would.
    size_t directLimit() const { return 8 * (count_ + minimumDirect); }

    std::vector<uint32_t> direct_;
    IdMap sparse_;
    size_t count_ = 0;
};

}
