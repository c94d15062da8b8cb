// The run's string pool: every name interned once and handled elsewhere as a dense 32-bit id.
#include "telemetry/database/StringPool.h"

#include "telemetry/database/TelemetryExceptions.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <string>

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

__extension__ using Wide = unsigned __int128;

// Both halves of the full product folded together, so every bit of the word reaches every bit of
// the result.
uint64_t mix(uint64_t h, uint64_t word)
{
    const Wide product = Wide(h ^ word) * 0x9E3779B97F4A7C15u;
    return uint64_t(product) ^ uint64_t(product >> 64);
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

}

StringPool::StringPool()
{
    clear();
}

void StringPool::clear()
{
    storage.clear();
    groups.assign(initialGroupCount, TagGroup{});
    ids.assign(initialBucketCount, 0);
}

uint64_t StringPool::memoryUse() const
{
    const uint64_t groupCount = std::max<uint64_t>(groups.size(), standardGroupCount);
    return (sizeof(TagGroup) + sizeof(uint32_t) * slotsPerGroup) * groupCount + storage.memoryUse();
}

namespace {

// Bit i set where byte i of group is byte.
uint32_t lanesOf(const uint8_t* group, uint8_t byte)
{
    const __m128i tags = _mm_load_si128(reinterpret_cast<const __m128i*>(group));
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(tags, _mm_set1_epi8(char(byte)))));
}

}

// One compare answers for a group's sixteen slots; only strings whose tag matches are read.
StringPool::Place StringPool::find(uint32_t hash, std::string_view text) const
{
    const uint8_t tag = tagOf(hash);
    for (size_t at = firstGroup(hash, groups.size());; at = nextGroup(at)) {
        const uint8_t* group = groups[at].tags;
        for (uint32_t matches = lanesOf(group, tag); matches != 0; matches &= matches - 1) {
            const uint32_t id = ids[at * slotsPerGroup + uint32_t(__builtin_ctz(matches))];
            if (storage.holds(id, hash, text))
                return {id, 0};
        }
        if (const uint32_t free = lanesOf(group, 0))
            return {0, at * slotsPerGroup + uint32_t(__builtin_ctz(free))};
    }
}

size_t StringPool::freeSlot(uint32_t hash) const
{
    for (size_t at = firstGroup(hash, groups.size());; at = nextGroup(at))
        if (const uint32_t free = lanesOf(groups[at].tags, 0))
            return at * slotsPerGroup + uint32_t(__builtin_ctz(free));
}

// Doubles the table, a small one up to the standard size, and places every string again by its kept
// hash; ids and texts stay where they are.
void StringPool::grow()
{
    const size_t doubled = 2 * groups.size();
    const size_t groupCount = groups.size() < standardGroupCount ? std::min(doubled, size_t(standardGroupCount))
                                                                 : std::min(doubled, size_t(maxGroupCount));
    groups.assign(groupCount, TagGroup{});
    ids.assign(groupCount * slotsPerGroup, 0);
    const uint32_t stringCount = storage.count();
    for (uint32_t id = 1; id < stringCount; ++id) {
        const uint32_t hash = storage.hashAt(id);
        put(freeSlot(hash), hash, id);
    }
}

uint32_t stringHash(std::string_view text)
{
    return hashText(text);
}

uint32_t internString(StringPool& pool, std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    return internHashedString(pool, text, hashText(text));
}

uint32_t internHashedString(StringPool& pool, std::string_view text, uint32_t hash)
{
    const StringPool::Place place = pool.find(hash, text);
    if (place.id != 0)
        return place.id;
    if (pool.storage.count() >= StringPool::maxCount)
        throw UnparsableTelemetryData("the string pool holds the largest number of strings");
    if (text.size() > StringStorage::maxLength)
        throw UnparsableTelemetryData("a string of " + std::to_string(text.size())
                                      + " bytes is longer than the pool holds");
    const uint32_t id = pool.storage.append(text, hash);
    pool.put(place.slot, hash, id);
    if (pool.isCrowded())
        pool.grow();
    return id;
}

}
