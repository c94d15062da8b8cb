// Bump allocator of a run's recorded 3D commands and their payloads, all freed together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace telemetry {

// Small requests are cut one after the other from 8 MiB chunks; large ones get a block of their own.
class CommandArena {
public:
    static constexpr std::uint64_t chunkSize = 8388608;
    static constexpr std::uint64_t largeRequest = 524288;
    // Every request starts at a multiple of this, so commands placed here are properly aligned.
    static constexpr std::uint64_t alignment = alignof(std::uint64_t);

    CommandArena();
    ~CommandArena();
    CommandArena(const CommandArena&) = delete;
    CommandArena& operator=(const CommandArena&) = delete;

    // Uninitialised memory valid until the next reset; never null (std::bad_alloc when exhausted).
    void* allocate(std::uint64_t length);
    void reset();

    // Bytes taken from the heap: every chunk plus every large block.
    std::uint64_t reserved() const { return reserved_; }
    // Unused tails of the chunks left behind when a request did not fit.
    std::uint64_t wasted() const { return wasted_; }
    // Bytes handed out from the current chunk; chunkSize when there is no room or no chunk.
    std::uint64_t fill() const { return fill_; }

private:
    using Block = std::unique_ptr<std::byte[]>;

    void* allocateLarge(std::uint64_t length);
    void startChunk();

    std::vector<Block> largeBlocks_;
    std::vector<Block> chunks_;
    std::uint64_t fill_ = chunkSize;
    std::uint64_t reserved_ = 0;
    std::uint64_t wasted_ = 0;
};

}
