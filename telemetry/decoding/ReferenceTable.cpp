// ReferenceTable.cpp: hashing, numbering and object references of a writer's tables.
#include "telemetry/decoding/ReferenceTable.h"

#include "telemetry/decoding/RCObj.h"

#include <cstring>

namespace NativeNolt {

// Gives strings, traits and objects their reference numbers, each kind with its own counter. The
// add calls take the next number and pass it to the matching put call, which can also be called
// directly with a chosen number and then leaves the counter alone. Object keys are counted
// references, taken in putObject() and given back in clearObjects().
uint32_t StringKeyHash::hash(std::string_view key)
{
    uint32_t h = 0;
    // For "ab", h is 97 after the first byte, then (97 << 4) ^ 98 = 1650; the top four bits come
    // back in at the bottom instead of being lost.
    for (unsigned char c : key)
        h = (h >> 28) ^ (h << 4) ^ c;
    return h;
}

uint32_t IdentityKeyHash::hash(const void* key)
{
    // Zeroed first, so that a pointer shorter than eight bytes leaves no indeterminate bytes in
    // the hash.
    uint64_t bits = 0;
    std::memcpy(&bits, &key, sizeof key);
    uint32_t h = 2166136261u;
    for (int byte = 0; byte < 8; ++byte) {
        h ^= static_cast<uint8_t>(bits >> (8 * byte));
        h *= 16777619u;
    }
    return h;
}

ReferenceTable::~ReferenceTable()
{
    clearStrings();
    clearObjects();
    clearTraits();
}

void ReferenceTable::addString(std::string_view value)
{
    putString(value, static_cast<int32_t>(nextString_++));
}

void ReferenceTable::addTraits(const NativeClassInfo* info)
{
    putTraits(info, static_cast<int32_t>(nextTraits_++));
}

void ReferenceTable::addObject(RCObj* object)
{
    putObject(object, static_cast<int32_t>(nextObject_++));
}

int32_t ReferenceTable::findTraits(const NativeClassInfo* info) const
{
    return traits_.find(static_cast<const void*>(info));
}

int32_t ReferenceTable::findObject(const RCObj* object) const
{
    return objects_.find(static_cast<const void*>(object));
}

void ReferenceTable::clearStrings()
{
    strings_.clear();
    nextString_ = 0;
}

void ReferenceTable::clearTraits()
{
    traits_.clear();
    nextTraits_ = 0;
}

void ReferenceTable::clearObjects()
{
    KeyIndexTable<const void*, IdentityKeyHash> recorded;
    // The table is emptied before any release, because a release can run destructors, and these
    // must not meet a half-cleared table.
    std::swap(recorded, objects_);
    nextObject_ = 0;
    recorded.forEachKey([](const void* key) { static_cast<RCObj*>(const_cast<void*>(key))->release(); });
}

void ReferenceTable::putString(std::string_view value, int32_t index)
{
    strings_.put(value, index);
}

void ReferenceTable::putTraits(const NativeClassInfo* info, int32_t index)
{
    traits_.put(static_cast<const void*>(info), index);
}

void ReferenceTable::putObject(RCObj* object, int32_t index)
{
    // One reference per stored key: a put() that returns false must take none, since
    // clearObjects() releases each key once.
    if (objects_.put(static_cast<const void*>(object), index))
        object->addRef();
}

}
