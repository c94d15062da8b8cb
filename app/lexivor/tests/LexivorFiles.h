// Lexivor dictionaries for tests, laid out field by field from the format's tables, apart from the library's own
// reader and writer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lexivor_testing {

// Builds dictionary files as byte strings from a list of key and value pairs. Each builder groups
// the entries by key hash with byBucket, appends fields through Bytes and returns the finished
// text. Keys are written as raw bytes and values as UTF-16 units, so a value's byte length is
// twice its unit count. The version 1 builders are little-endian throughout; version 2 can switch
// the byte order after its header. Repeated keys are kept as separate entries.
struct Entry {
    std::string key;
    std::u16string value;
};

// The format's key hash.
inline uint32_t formatHash(std::string_view key)
{
    // The step is at least 1, or the loop below would not end. Keys shorter than 10 bytes are
    // hashed whole; a 12-byte key has step 2 and uses bytes 0, 2, 4, 6, 8 and 10.
    const size_t step = key.size() / 5 ? key.size() / 5 : 1;
    uint32_t h = 0;
    // Reducing in each round keeps h below 1021, so the product cannot overflow and the bucket
    // fits 16 bits. "ab" gives 97, then (97 * 32 + 98) % 1021 = 139.
    for (size_t i = 0; i < key.size(); i += step)
        h = (h * 32 + static_cast<unsigned char>(key[i])) % 1021;
    return h;
}

// Appends fields to text, each call returning the object so that calls chain. The byte order is
// fixed at construction and matters only to u16, u32 and units.
class Bytes {
public:
    explicit Bytes(bool bigEndian = false) : bigEndian_(bigEndian) {}
    Bytes& u8(uint8_t value) { text.push_back(static_cast<char>(value)); return *this; }
    Bytes& u16(uint32_t value) { return number(value, 2); }
    Bytes& u32(uint32_t value) { return number(value, 4); }
    Bytes& raw(std::string_view bytes) { text.append(bytes); return *this; }
    Bytes& units(std::u16string_view units)
    {
        for (const char16_t unit : units)
            u16(unit);
        return *this;
    }

    std::string text;

private:
    Bytes& number(uint32_t value, int width)
    {
        // Little-endian takes the lowest byte first: 0x0102 in two bytes becomes 02 01, and 01 02
        // when big-endian. Bits above the width are dropped.
        for (int i = 0; i < width; ++i)
            u8(static_cast<uint8_t>(value >> 8 * (bigEndian_ ? width - 1 - i : i)));
        return *this;
    }
    bool bigEndian_;
};

inline std::string header(uint8_t version, uint8_t kindOrFlag, uint8_t encoding = 0)
{
    // The 21 letters and three single bytes make 24 bytes that read the same in either byte order.
    return Bytes().raw("Lexivor Binary Format").u8(version).u8(kindOrFlag).u8(encoding).text;
}

// Entry positions by bucket, buckets ascending, file order within each.
inline std::map<uint32_t, std::vector<uint32_t>> byBucket(const std::vector<Entry>& entries)
{
    std::map<uint32_t, std::vector<uint32_t>> buckets;
    for (uint32_t i = 0; i < entries.size(); ++i)
        buckets[formatHash(entries[i].key)].push_back(i);
    return buckets;
}

// Values as UTF-16 little-endian units.
inline std::string version1Kind5(const std::vector<Entry>& entries)
{
    const auto buckets = byBucket(entries);
    Bytes b;
    b.raw(header(1, 5)).u32(static_cast<uint32_t>(buckets.size()));
    uint32_t lengthFields = 0;
    // The fields hold running ends, not starts, and count two lengths per entry: buckets of 1 and
    // 2 entries give 2 and 6.
    for (const auto& [bucket, list] : buckets)
        b.u32(lengthFields += 2 * static_cast<uint32_t>(list.size()));
    for (const auto& [bucket, list] : buckets)
        for (const uint32_t i : list)
            b.u32(static_cast<uint32_t>(entries[i].key.size())).u32(static_cast<uint32_t>(entries[i].value.size() * 2));
    for (const auto& [bucket, list] : buckets)
        b.u16(bucket);
    // The data must follow the same bucket and entry order as the lengths above, since nothing
    // else ties the two together.
    for (const auto& [bucket, list] : buckets)
        for (const uint32_t i : list)
            b.raw(entries[i].key).units(entries[i].value);
    return b.text;
}

// Records with offsets counted from an origin of 1000; the last record marks the end.
inline std::string version1Kind0(const std::vector<Entry>& entries)
{
    const auto buckets = byBucket(entries);
    Bytes b, data;
    // One more than the buckets, for the end record.
    b.raw(header(1, 0)).u16(static_cast<uint32_t>(buckets.size() + 1));
    uint32_t offset = 1000;
    for (const auto& [bucket, list] : buckets) {
        // The size of data before the bucket's entries are added is where the bucket starts. A
        // single entry "ab" with a one-unit value takes 4 + 2 + 4 + 2 bytes, so its bucket is at
        // 1000 and the end record says 1012.
        b.u16(bucket).u32(offset + static_cast<uint32_t>(data.text.size()));
        for (const uint32_t i : list) {
            data.u32(static_cast<uint32_t>(entries[i].key.size())).raw(entries[i].key);
            data.u32(static_cast<uint32_t>(entries[i].value.size() * 2)).units(entries[i].value);
        }
    }
    b.u16(0).u32(offset + static_cast<uint32_t>(data.text.size()));
    return b.text + data.text;
}

struct Version2 {
    int8_t flag = 7;
    bool bigEndian = false;
    uint32_t base = 0;
    bool keys = true;
    std::string name = "en_US";
};

inline std::string version2(const std::vector<Entry>& entries, const Version2& options = {})
{
    Bytes b;
    b.raw(header(2, static_cast<uint8_t>(options.flag)));
    // A flag of 0 or below leaves the byte-order field out altogether.
    if (options.flag >= 1)
        b.u8(options.bigEndian ? 1 : 0);
    Bytes s(options.bigEndian);
    s.u32(static_cast<uint32_t>(options.name.size())).raw(options.name);
    const auto buckets = byBucket(entries);
    const auto count = static_cast<uint32_t>(entries.size());
    uint32_t keyBytes = 0, valueBytes = 0;
    for (const Entry& entry : entries)
        keyBytes += static_cast<uint32_t>(entry.key.size()),
            valueBytes += static_cast<uint32_t>(entry.value.size() * 2);
    s.u32(options.base).u8(options.keys ? 'Y' : 'N').u32(count).u32(count);
    // Without keys the bucket count is still written, as 0, while the total of key bytes is left
    // out.
    s.u32(options.keys ? static_cast<uint32_t>(buckets.size()) : 0);
    if (options.keys)
        s.u32(keyBytes);
    s.u32(valueBytes);
    uint32_t offset = 0;
    if (options.keys) {
        // Offsets are written before they are advanced and follow file order, not bucket order:
        // keys of 3 and 5 bytes get 0 and 3.
        for (const Entry& entry : entries)
            s.u32(offset), offset += static_cast<uint32_t>(entry.key.size());
        for (const Entry& entry : entries)
            s.u16(static_cast<uint32_t>(entry.key.size()));
    }
    // Value offsets count from the start of the values, so the sum begins again.
    offset = 0;
    for (const Entry& entry : entries)
        s.u32(offset), offset += static_cast<uint32_t>(entry.value.size() * 2);
    for (const Entry& entry : entries)
        s.u16(static_cast<uint32_t>(entry.value.size() * 2));
    if (options.keys)
        for (const Entry& entry : entries)
            s.raw(entry.key);
    for (const Entry& entry : entries)
        s.units(entry.value);
    if (options.keys) {
        for (const auto& [bucket, list] : buckets)
            s.u16(bucket);
        for (const auto& [bucket, list] : buckets)
            s.u32(static_cast<uint32_t>(list.size()));
        // The entry positions of all buckets run on without a break; the sizes before them tell
        // where each bucket ends.
        for (const auto& [bucket, list] : buckets)
            for (const uint32_t i : list)
                s.u32(i);
    }
    s.u32(0);  // no secondary texts
    return b.text + s.text;
}

// UTF-16 little-endian text with its mark.
inline std::string utf16le(std::u16string_view text)
{
    return Bytes().u16(0xFEFF).units(text).text;
}

}
