// Numbers the runtime's 3D resource objects of one kind in the order they are first seen.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace telemetry {

class ThreeDResourceTable {
public:
    // 0 for object id 0; otherwise the number given to the id, counting from 1.
    uint64_t find(uint64_t objectId)
    {
        if (objectId == 0)
            return 0;
        const auto [entry, added] = numbers.try_emplace(objectId, nextNumber);
        if (added)
            ++nextNumber;
        return entry->second;
    }

private:
    std::unordered_map<uint64_t, uint64_t> numbers;
    uint64_t nextNumber = 1;
};

}
