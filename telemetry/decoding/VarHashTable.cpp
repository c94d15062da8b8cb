// VarHashTable.cpp: hashing and comparison of string keys.
#include "telemetry/decoding/VarHashTable.h"

#include <cctype>
#include <cstring>

namespace telemetry {

// Hashes upper-cased bytes, shifting by 4 bits and folding the top 4 back in, while equals()
// compares exactly. "Ab" gives 0x41, then 0x410 ^ 0x42 = 0x452, and so does "AB".
uint32_t VarHashTable::hashName(const char* name)
{
    uint32_t h = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        h = static_cast<uint8_t>(std::toupper(*c)) ^ (h >> 28) ^ (h << 4);
    return h;
}

bool VarHashTable::equals(uint64_t a, uint64_t b) const
{
    return std::strcmp(toName(a), toName(b)) == 0;
}

void VarHashTable::onRemove(uint64_t key, void*)
{
    if (flags_ & kFreeKeysFlag)
        delete[] toName(key);
}

}
