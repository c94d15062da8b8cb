// VarHashTable.h: a HashTable keyed by zero-terminated strings, hashed without regard to case.
#pragma once

#include "telemetry/decoding/HashTable.h"

#include <cstdint>

namespace telemetry {

// Keys that differ only in letter case share a bucket but stay different keys.
class VarHashTable : public HashTable {
public:
    static constexpr uint8_t kMarkedFlag = 1;
    // Keys were allocated with new[] and are freed when they leave the table.
    static constexpr uint8_t kFreeKeysFlag = 2;

    explicit VarHashTable(int32_t buckets) : HashTable(buckets) {}
    ~VarHashTable() override { clear(); }

    bool find(const char* key, void*& value) const { return HashTable::find(toKey(key), value); }
    bool put(const char* key, void* value) { return HashTable::put(toKey(key), value); }
    bool remove(const char* key) { return HashTable::remove(toKey(key)); }

    void setFreeKeys(bool on) { setFlag(kFreeKeysFlag, on); }
    void setMarked(bool on) { setFlag(kMarkedFlag, on); }
    uint8_t flags() const { return flags_; }

    static uint32_t hashName(const char* name);

protected:
    uint64_t hash(uint64_t key) const override { return hashName(toName(key)); }
    bool equals(uint64_t a, uint64_t b) const override;
    void onRemove(uint64_t key, void* value) override;

private:
    static uint64_t toKey(const char* name) { return reinterpret_cast<uintptr_t>(name); }
    static const char* toName(uint64_t key) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(key)); }
    void setFlag(uint8_t flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }

    uint8_t flags_ = 0;
};

}
