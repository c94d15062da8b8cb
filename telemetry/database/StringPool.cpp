// The run's string pool: every name interned once and handled elsewhere as a dense 32-bit id.
#include "telemetry/database/StringPool.h"

#include "telemetry/database/TelemetryExceptions.h"

#include <cstring>

namespace telemetry {

namespace {

uint64_t load64(const char* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

uint64_t load32(const char* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

uint64_t mix(uint64_t h, uint64_t word)
{
    constexpr uint64_t multiplier = 0x9E3779B97F4A7C15u;
    return (((h << 23) | (h >> 41)) ^ word) * multiplier;
}

// Eight bytes at a time; the last word overlaps the one before it, and the length is mixed in
// first, so texts that share those words still differ.
uint32_t hashText(std::string_view text)
{
    const char* bytes = text.data();
    const size_t length = text.size();
    uint64_t h = mix(0, length);
    if (length >= 8) {
        for (size_t at = 0; at + 8 < length; at += 8)
            h = mix(h, load64(bytes + at));
        h = mix(h, load64(bytes + length - 8));
    } else if (length >= 4) {
        h = mix(h, load32(bytes) | load32(bytes + length - 4) << 32);
    } else if (length > 0) {
        h = mix(h, uint64_t(uint8_t(bytes[0])) | uint64_t(uint8_t(bytes[length / 2])) << 8
                       | uint64_t(uint8_t(bytes[length - 1])) << 16);
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    return uint32_t(h >> 32);
}

// The stored text equals `text`, which holds no zero byte; the stored one ends at its first zero.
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
    entries.clear();
    entries.append() = ~uint64_t(0);
    buckets.assign(initialBucketCount, 0);
}

uint64_t StringPool::memoryUse() const
{
    return 4 * uint64_t(buckets.size()) + 8 * uint64_t(entries.size()) + storage.memoryUse();
}

// Strings of other hashes are passed over without reading their texts.
uint32_t StringPool::find(uint32_t hash, std::string_view text) const
{
    for (uint32_t id = buckets[bucketIndex(hash)]; id != 0; id = entryNext(entries.at(id)))
        if (entryHash(entries.at(id)) == hash && sameText(storage.at(id), text))
            return id;
    return 0;
}

// The newest string goes to the front of its chain.
void StringPool::link(uint32_t hash)
{
    uint32_t& head = bucketOf(hash);
    entries.append() = makeEntry(hash, head);
    head = entries.size() - 1;
}

// Doubles the table and rebuilds the chains from the kept hashes; ids and texts stay where they are.
void StringPool::growBuckets()
{
    buckets.assign(2 * buckets.size(), 0);
    for (uint32_t id = 1; id < entries.size(); ++id) {
        uint64_t& entry = entries.at(id);
        uint32_t& head = bucketOf(entryHash(entry));
        entry = makeEntry(entryHash(entry), head);
        head = id;
    }
}

uint32_t internString(StringPool& pool, std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    const uint32_t hash = hashText(text);
    if (const uint32_t found = pool.find(hash, text))
        return found;
    if (pool.storage.count() >= StringPool::maxCount)
        throw UnparsableTelemetryData("the string pool holds the largest number of strings");
    pool.storage.append(text);
    pool.link(hash);
    if (pool.storage.count() > pool.buckets.size())
        pool.growBuckets();
    return pool.storage.count() - 1;
}

}
