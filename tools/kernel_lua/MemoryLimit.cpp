// The limit of --memory-limit: counts what the universe holds and refuses growth past the limit.
#include "tools/kernel_lua/MemoryLimit.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace kernel_lua {

// Puts a counting allocator in front of the universe's own one. The old allocator and the bytes
// already held are recorded before the switch, and each later request comes back here with this
// object as its data pointer, is checked against the room left, and is passed on.
void MemoryLimit::apply(lua_State* state, std::size_t bytes)
{
    original_ = lua_getallocf(state, &originalData_);
    held_ = std::size_t(lua_gc(state, LUA_GCCOUNT, 0)) * 1024 + std::size_t(lua_gc(state, LUA_GCCOUNTB, 0));
    limit_ = bytes;
    lua_setallocf(state, allocate, this);
}

void* MemoryLimit::allocate(void* data, void* block, std::size_t oldSize, std::size_t size)
{
    auto* self = static_cast<MemoryLimit*>(data);
    // The limit may be below what was held when it was applied: with 1200 held and a limit of 1000
    // the room is 0, where a plain unsigned subtraction would wrap to a huge number.
    const std::size_t room = self->held_ < self->limit_ ? self->limit_ - self->held_ : 0;
    if (size > oldSize && size - oldSize > room)
        return nullptr;
    void* result = self->original_(self->originalData_, block, oldSize, size);
    // Null with size 0 is a completed free and is counted; null for any other size left the old
    // block in place, so the count stays.
    if (result || size == 0)
        self->held_ = self->held_ - oldSize + size;
    return result;
}

bool parseMemoryLimit(const char* text, std::size_t& bytes)
{
    // strtoull itself would skip leading blanks and accept a sign.
    if (*text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value > std::numeric_limits<std::size_t>::max())
        return false;
    bytes = std::size_t(value);
    return true;
}

}
