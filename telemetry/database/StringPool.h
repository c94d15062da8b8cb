// The run's string pool: every name interned once and handled elsewhere as a dense 32-bit id.
#pragma once

#include "telemetry/database/SegmentedArray.h"
#include "telemetry/database/StringStorage.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace telemetry {

class StringPool {
    // Entry i belongs to string i, in blocks that never move: growing copies nothing.
    using EntryTable = SegmentedArray<uint64_t, 16>;

public:
    static constexpr uint32_t initialBucketCount = 10000;
    // As many strings as the entry table's blocks hold.
    static constexpr uint32_t maxCount = EntryTable::maxBlocks * EntryTable::blockSize;

    StringPool();
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    void clear();

    // The text of an id (id 0 is the empty text), null when the pool has no such id.
    const char* getString(uint32_t id) const { return id < storage.count() ? storage.at(id) : nullptr; }
    // The text of an id, empty when the pool has no such id.
    const char* getStringOrEmpty(uint32_t id) const
    {
        const char* text = getString(id);
        return text ? text : "";
    }
    uint32_t count() const { return storage.count(); }
    uint32_t bucketCount() const { return uint32_t(buckets.size()); }
    uint64_t memoryUse() const;

    friend uint32_t internString(StringPool& pool, std::string_view text);

private:
    // Entry i belongs to string i: the hash of its text, and the next string of its chain (0 ends it).
    static uint64_t makeEntry(uint32_t hash, uint32_t next) { return uint64_t(next) << 32 | hash; }
    static uint32_t entryHash(uint64_t entry) { return uint32_t(entry); }
    static uint32_t entryNext(uint64_t entry) { return uint32_t(entry >> 32); }

    // The hash's high bits pick the bucket: a multiply, where a remainder would divide.
    uint32_t bucketIndex(uint32_t hash) const { return uint32_t(uint64_t(hash) * buckets.size() >> 32); }
    uint32_t& bucketOf(uint32_t hash) { return buckets[bucketIndex(hash)]; }
    uint32_t find(uint32_t hash, std::string_view text) const;
    void link(uint32_t hash);
    void growBuckets();

    std::vector<uint32_t> buckets;
    EntryTable entries;
    StringStorage storage;
};

// Id of text up to its first zero byte (compared byte for byte), added to the pool when new; never 0.
uint32_t internString(StringPool& pool, std::string_view text);

}
