// Block-allocated storage of NUL-terminated strings whose copies never move.
#include "qellua/layout/StringPool.h"

#include <algorithm>
#include <cstring>

namespace morvane::version_1 {

// Appends each string to the last block and opens a new one when the rest is too short; copies
// stay put because growing blocks_ moves only the pointers that own the bytes.
const char* StringPool::Store(const char* text, std::size_t n)
{
    const std::size_t needed = n + 1;
    if (blocks_.empty() || blocks_.back().size - fill_ < needed) {
        const std::size_t size = std::max(kBlockSize, needed);
        blocks_.push_back(Block{std::make_unique<char[]>(size), size});
        fill_ = 0;
    }
    char* copy = blocks_.back().bytes.get() + fill_;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    fill_ += needed;
    return copy;
}

} // namespace morvane::version_1
