// A collapser host that keeps every allocation with its kind and every command it receives, in order.
#pragma once

#include "quelt3d/IThreeDCollapser.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quelt3d::collapser::testing {

// Its memory goes with it; the commands placed in it are never destroyed, as with the run's arena.
class RecordingHost final : public IThreeDCollapserHost {
public:
    void receiveCommand(commands::Command3D* command) override { received.push_back(command); }

    void* allocate(std::uint64_t bytes, std::int32_t kind) override
    {
        blocks_.push_back(std::make_unique<std::max_align_t[]>(std::size_t(bytes) / sizeof(std::max_align_t) + 1));
        void* memory = blocks_.back().get();
        kinds[memory] = kind;
        allocatedBytes += bytes;
        return memory;
    }

    // The kind the memory at `pointer` was allocated as; -1 for memory the host did not give.
    std::int32_t kindOf(const void* pointer) const
    {
        const auto found = kinds.find(pointer);
        return found == kinds.end() ? -1 : found->second;
    }

    std::vector<commands::Command3D*> received;
    std::map<const void*, std::int32_t> kinds;
    std::uint64_t allocatedBytes = 0;

private:
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
};

}
