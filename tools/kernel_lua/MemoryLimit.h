// The limit of --memory-limit: a universe's allocator that fails any growth past a number of bytes held in all.
#pragma once

#include <lua.h>

#include <cstddef>

namespace kernel_lua {

class MemoryLimit {
public:
    MemoryLimit() = default;
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;

    // From now on the state's universe holds at most `bytes` (what it holds already counts); an allocation past that
    // fails as when memory is exhausted, while shrinks and frees always succeed. This limit must outlive the universe.
    void apply(lua_State* state, std::size_t bytes);

private:
    static void* allocate(void* data, void* block, std::size_t oldSize, std::size_t size);

    lua_Alloc original_ = nullptr;
    void* originalData_ = nullptr;
    std::size_t held_ = 0;
    std::size_t limit_ = 0;
};

// Reads a limit in bytes: decimal digits only; false on anything else or a number too large.
bool parseMemoryLimit(const char* text, std::size_t& bytes);

}
