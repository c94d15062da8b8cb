// The run's string pool: every name interned once and handled elsewhere as a dense 32-bit id.
#pragma once

#include "telemetry/database/StringStorage.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace telemetry {

class StringPool {
    // Sixteen slots share a group: a byte of each string's hash (0 marks a free slot) in one vector
    // that a lookup compares at once, and the strings' ids apart. A group's slots fill in order; a full
    // group passes its strings on to the next one.
    static constexpr uint32_t slotsPerGroup = 16;
    struct alignas(16) TagGroup {
        uint8_t tags[slotsPerGroup];
    };

public:
    // A new pool's table is small, as most runs name few things: its first pages cost every run.
    static constexpr uint32_t initialGroupCount = 16;
    static constexpr uint32_t initialBucketCount = initialGroupCount * slotsPerGroup;
    // A small table grows to this size before it doubles, and the memory report counts the table at
    // no less than this size's 40,000 bytes, so the figures stay those of a table made this size.
    static constexpr uint32_t standardGroupCount = 500;
    static constexpr uint32_t standardBucketCount = standardGroupCount * slotsPerGroup;
    // Enough groups for maxCount strings, whose slots bucketCount() can still count.
    static constexpr uint32_t maxGroupCount = UINT32_MAX / slotsPerGroup;
    // Ids stay below the index table's last block, well clear of 0xFFFFFFFF, which callers use as "none".
    static constexpr uint32_t maxCount = 0xFFFF0000;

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
    // Slots for strings in the table.
    uint32_t bucketCount() const { return uint32_t(groups.size() * slotsPerGroup); }
    uint64_t memoryUse() const;

    friend uint32_t internHashedString(StringPool& pool, std::string_view text, uint32_t hash);

private:
    // Where a lookup ended: the string's id (0 when absent), or the free slot where it belongs.
    struct Place {
        uint32_t id;
        size_t slot;
    };

    // The hash's high bits pick the first group: a multiply, where a remainder would divide.
    static size_t firstGroup(uint32_t hash, size_t groupCount) { return size_t(uint64_t(hash) * groupCount >> 32); }
    static uint8_t tagOf(uint32_t hash) { return uint8_t(hash) ? uint8_t(hash) : 1; }
    size_t nextGroup(size_t at) const { return at + 1 == groups.size() ? 0 : at + 1; }

    Place find(uint32_t hash, std::string_view text) const;
    size_t freeSlot(uint32_t hash) const;
    void put(size_t slot, uint32_t hash, uint32_t id)
    {
        groups[slot / slotsPerGroup].tags[slot % slotsPerGroup] = tagOf(hash);
        ids[slot] = id;
    }
    // Seven slots in eight taken, while the table can still grow: a group compares all its slots at
    // once, and a full one mostly passes its strings on within the same cache line.
    bool isCrowded() const
    {
        return uint64_t(storage.count()) * 8 > uint64_t(ids.size()) * 7 && groups.size() < maxGroupCount;
    }
    void grow();

    std::vector<TagGroup> groups;
    std::vector<uint32_t> ids;
    StringStorage storage;
};

// Id of text up to its first zero byte (compared byte for byte), added to the pool when new; never 0.
uint32_t internString(StringPool& pool, std::string_view text);
// The hash a pool keeps of a text without zero bytes.
uint32_t stringHash(std::string_view text);
// internString of a text without zero bytes whose stringHash, `hash`, is known beforehand.
uint32_t internHashedString(StringPool& pool, std::string_view text, uint32_t hash);

}
