// The run's string pool: every name interned once and handled elsewhere as a dense 32-bit id.
#include "telemetry/database/StringPool.h"

#include "telemetry/database/TelemetryExceptions.h"

#include <cstring>

namespace telemetry {

namespace {

uint32_t hashText(std::string_view text)
{
    uint32_t h = 5381;
    for (char c : text)
        h = h * 33 + uint32_t(int32_t(static_cast<signed char>(c)));
    return h;
}

bool sameText(const char* stored, std::string_view text)
{
    return std::strncmp(stored, text.data(), text.size()) == 0 && stored[text.size()] == '\0';
}

}

StringPool::StringPool()
{
    clear();
}

void StringPool::clear()
{
    storage.clear();
    entries.assign(1, ~uint64_t(0));
    buckets.assign(initialBucketCount, 0);
}

uint64_t StringPool::memoryUse() const
{
    return 4 * uint64_t(buckets.size()) + 8 * uint64_t(entries.size()) + storage.memoryUse();
}

uint32_t& StringPool::bucketOf(std::string_view text)
{
    return buckets[hashText(text) % buckets.size()];
}

void StringPool::link(uint32_t& head, uint32_t id)
{
    entries.push_back(makeEntry(id, head));
    head = uint32_t(entries.size() - 1);
}

// Doubles the table and rebuilds the chains; ids and texts stay where they are.
void StringPool::growBuckets()
{
    buckets.assign(2 * buckets.size(), 0);
    std::vector<uint64_t> old;
    old.swap(entries);
    entries.reserve(old.size());
    entries.push_back(old[0]);
    for (size_t i = 1; i < old.size(); ++i) {
        const uint32_t id = entryId(old[i]);
        link(bucketOf(storage.at(id)), id);
    }
}

uint32_t internString(StringPool& pool, std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    uint32_t& head = pool.bucketOf(text);
    for (uint32_t e = head; e != 0; e = StringPool::entryNext(pool.entries[e])) {
        const uint32_t id = StringPool::entryId(pool.entries[e]);
        if (sameText(pool.storage.at(id), text))
            return id;
    }
    if (pool.storage.count() == UINT32_MAX)
        throw UnparsableTelemetryData("the string pool holds the largest number of strings");
    const uint32_t id = pool.storage.append(text);
    pool.link(head, id);
    if (pool.storage.count() > pool.buckets.size())
        pool.growBuckets();
    return id;
}

}
