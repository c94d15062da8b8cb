// The database's slots for the caches of the run queries, whose types the queries define.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace telemetry {

// Owns an object of a type this library may not see completely; its creator supplies how to
// destroy it and how to measure it.
template <typename T>
class ForeignOwned {
public:
    using Destroy = void (*)(T*);
    using MemoryUse = uint64_t (*)(const T*);

    ForeignOwned() = default;
    ~ForeignOwned() { reset(); }
    ForeignOwned(const ForeignOwned&) = delete;
    ForeignOwned& operator=(const ForeignOwned&) = delete;

    void reset(T* object = nullptr, Destroy destroy = nullptr, MemoryUse memory = nullptr)
    {
        T* old = object_;
        const Destroy oldDestroy = destroy_;
        object_ = object;
        destroy_ = destroy;
        memory_ = memory;
        if (old && oldDestroy)
            oldDestroy(old);
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    uint64_t memoryUse() const { return object_ && memory_ ? memory_(object_) : 0; }

private:
    T* object_ = nullptr;
    Destroy destroy_ = nullptr;
    MemoryUse memory_ = nullptr;
};

// Last value of each memory, GPU, draw-call and CPU metric recorded before a frame.
using ValueStateMap = std::unordered_map<uint32_t, uint64_t>;

struct ValueStateCheckpoints {
    struct CachedState {
        int32_t frame = -1;
        std::unique_ptr<ValueStateMap> state;
    };

    std::array<CachedState, 2> cachedStates;
    // Checkpoint k holds the state at the start of frame (k + 1) * 1000.
    std::vector<ValueStateMap> checkpoints;
};

class AggregateMetricForest;
class AggregateForestCache;
class CallTreeCache;
class FunctionStatisticsTable;
class FrameStatistics;
class FrameStatisticsCache;
class FindTextMatcher;
class TraceList;

}
