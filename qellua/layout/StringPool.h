// Block-allocated storage of NUL-terminated strings whose copies never move.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace morvane::version_1 {

class StringPool {
public:
    static constexpr std::size_t kBlockSize = 4096;

    // Copies n characters and a terminating NUL; the copy stays where it is until the pool is destroyed.
    const char* Store(const char* text, std::size_t n);

    std::size_t BlockCount() const { return blocks_.size(); }
    std::size_t BlockSize(std::size_t index) const { return blocks_[index].size; }
    // The block new strings go to and how much of it is used.
    std::size_t CurrentBlock() const { return blocks_.size() - 1; }
    std::size_t Fill() const { return fill_; }

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size;
    };

    std::vector<Block> blocks_;
    std::size_t fill_ = 0;
};

} // namespace morvane::version_1
