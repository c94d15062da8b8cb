// ReferenceTable.h: a writer's string, trait and object reference tables.
#pragma once

#include "telemetry/decoding/KeyIndexTable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace NativeNolt {

// Lets a writer replace a repeated string, trait or object by the number it got at its first
// entry. Each kind has a table from key to number and a counter that starts at 0 and returns to 0
// when that kind is cleared. Strings are matched by content, traits and objects by address, so
// equal objects at different addresses are different entries.
class NativeClassInfo;
class RCObj;

struct StringKeyHash {
    static uint32_t hash(std::string_view key);
    // Compares a stored string with a view, so a lookup needs no temporary std::string.
    static bool equal(const std::string& stored, std::string_view key) { return stored == key; }
};

struct IdentityKeyHash {
    static uint32_t hash(const void* key);
    static bool equal(const void* stored, const void* key) { return stored == key; }
};

// Numbers strings, traits and objects in order of entry; recording an object takes a reference.
class ReferenceTable {
public:
    ReferenceTable() = default;
    // A copy would hold object keys without references of its own, and both destructors would
    // release them.
    ReferenceTable(const ReferenceTable&) = delete;
    ReferenceTable& operator=(const ReferenceTable&) = delete;
    ~ReferenceTable();

    void addString(std::string_view value);
    void addTraits(const NativeClassInfo* info);
    void addObject(RCObj* object);

    // Uses up a number without storing a key: add, skip, add gives the two stored strings the
    // numbers 0 and 2.
    void skipString() { ++nextString_; }
    void skipTraits() { ++nextTraits_; }
    void skipObject() { ++nextObject_; }

    int32_t findString(std::string_view value) const { return strings_.find(value); }
    int32_t findTraits(const NativeClassInfo* info) const;
    int32_t findObject(const RCObj* object) const;

    void clearStrings();
    void clearTraits();
    void clearObjects();

    void putString(std::string_view value, int32_t index);
    void putTraits(const NativeClassInfo* info, int32_t index);
    void putObject(RCObj* object, int32_t index);

    uint32_t stringBucketCount() const { return strings_.bucketCount(); }

private:
    KeyIndexTable<std::string, StringKeyHash> strings_;
    KeyIndexTable<const void*, IdentityKeyHash> traits_;
    KeyIndexTable<const void*, IdentityKeyHash> objects_;
    uint32_t nextString_ = 0;
    uint32_t nextTraits_ = 0;
    uint32_t nextObject_ = 0;
};

}
