// Headers, names and version 1 bodies of the binary form.
#include "app/lexivor/BinaryDictionaryReader.h"

#include "app/lexivor/LexivorDictionary.h"
#include "app/lexivor/LexivorError.h"
#include "app/lexivor/SegmentReader.h"

#include <cstring>
#include <vector>

namespace rostek_private {

namespace {

constexpr uint8_t kVersion1Kind5 = 5;
constexpr uint8_t kVersion1Kind0 = 0;
constexpr uint8_t kEncodingUtf16 = 0;
constexpr uint8_t kEncodingUtf8 = 1;

}

bool BinaryDictionaryReader::HasMagic(const uint8_t* begin, const uint8_t* end)
{
    // The length is compared first, so memcmp never reads beyond a text shorter than the magic.
    return static_cast<size_t>(end - begin) >= kMagic.size() && std::memcmp(begin, kMagic.data(), kMagic.size()) == 0;
}

// Picks the body's reader from the version and the byte after it. The caller must have checked
// HasMagic, because the magic is skipped here without a look at the length. Whatever the readers
// had already added, a false from them ends in Invalidate.
void BinaryDictionaryReader::Read(const uint8_t* begin, const uint8_t* end)
{
    ByteCursor in(begin + kMagic.size(), end);
    uint8_t version = 0, kindOrFlag = 0;
    bool read = in.Read(version) && in.Read(kindOrFlag) && in.Read(encoding_);
    if (read && version == 1 && kindOrFlag == kVersion1Kind5)
        read = ReadVersion1Kind5(in);
    else if (read && version == 1 && kindOrFlag == kVersion1Kind0)
        read = ReadVersion1Kind0(in);
    else if (read && version == 2 && static_cast<int8_t>(kindOrFlag) >= 0)
        read = ReadVersion2(in, static_cast<int8_t>(kindOrFlag));
    else
        read = false;
    if (!read)
        dictionary_.Invalidate();
}

// UTF-16 values are put together low byte first, whatever the machine's own order: the bytes 41 00
// give U+0041. An odd last byte is dropped by the halving. Other encodings go through a decoder
// that is made on first use and kept for later values, and a failed conversion throws instead of
// returning false.
std::u16string BinaryDictionaryReader::DecodeVersion1Value(const uint8_t* bytes, size_t size)
{
    std::u16string value;
    if (encoding_ == kEncodingUtf16) {
        value.resize(size / 2);
        for (size_t i = 0; i < value.size(); ++i)
            value[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        return value;
    }
    if (!decoder_)
        decoder_ = std::make_unique<platform::CodePageDecoder>(encoding_ == kEncodingUtf8 ? "UTF-8" : "");
    if (!decoder_->decode(std::string_view(reinterpret_cast<const char*>(bytes), size), value))
        throw LexivorError(LexivorError::kConversionFailed);
    return value;
}

DictionaryEntry BinaryDictionaryReader::MakeEntry(const uint8_t* key, uint32_t keyLength, const uint8_t* value,
                                                  uint32_t valueLength)
{
    return {std::string(reinterpret_cast<const char*>(key), keyLength),
            LexivorString(DecodeVersion1Value(value, valueLength))};
}

// Reads length-prefixed keys and values until the cursor is used up. If a record is cut short, the
// entries before it are still added to the bucket and false is returned.
bool BinaryDictionaryReader::ReadVersion1Entries(ByteCursor& in, uint16_t bucket)
{
    std::vector<DictionaryEntry> group;
    bool complete = true;
    while (in.Remaining() != 0) {
        uint32_t keyLength, valueLength;
        const uint8_t *key, *value;
        if (!in.Read(keyLength) || !in.ReadBytes(keyLength, key) || !in.Read(valueLength) ||
            !in.ReadBytes(valueLength, value)) {
            complete = false;
            break;
        }
        group.push_back(MakeEntry(key, keyLength, value, valueLength));
    }
    dictionary_.AddVersion1Entries(bucket, std::move(group));
    return complete;
}

// Three arrays come before the key and value bytes: running totals, lengths and bucket numbers.
// With totals 2 and 6 there are six lengths; the first bucket takes one key and value pair, and
// the second takes the remaining two.
bool BinaryDictionaryReader::ReadVersion1Kind5(ByteCursor& in)
{
    uint32_t bucketCount;
    std::vector<uint32_t> cumulative, lengths;
    std::vector<uint16_t> buckets;
    // The last total is the number of lengths. It is asked for only when there are buckets, as
    // back() on an empty vector is undefined.
    if (!in.Read(bucketCount) || !in.ReadArray(bucketCount, cumulative) ||
        !in.ReadArray(bucketCount ? cumulative.back() : 0, lengths) || !in.ReadArray(bucketCount, buckets))
        return false;
    size_t next = 0;
    for (uint32_t i = 0; i < bucketCount; ++i) {
        const uint32_t end = cumulative[i];
        // The totals may not fall, nor pass the lengths that were read, which a middle one could
        // do even if the last is right. Each bucket's share must be even, because lengths come in
        // pairs.
        if (buckets[i] >= kBucketCount || end < next || end > lengths.size() || (end - next) % 2 != 0)
            return false;
        std::vector<DictionaryEntry> group;
        for (; next < end; next += 2) {
            const uint8_t *key, *value;
            if (!in.ReadBytes(lengths[next], key) || !in.ReadBytes(lengths[next + 1], value)) {
                dictionary_.AddVersion1Entries(buckets[i], std::move(group));
                return false;
            }
            group.push_back(MakeEntry(key, lengths[next], value, lengths[next + 1]));
        }
        dictionary_.AddVersion1Entries(buckets[i], std::move(group));
    }
    return true;
}

bool BinaryDictionaryReader::ReadVersion1Kind0(ByteCursor& in)
{
    uint16_t recordCount;
    // Six bytes a record, two for the bucket and four for the offset. This check up front is why
    // the reads in the loop below go unchecked.
    if (!in.Read(recordCount) || !in.Holds(recordCount, 6))
        return false;
    std::vector<std::pair<uint16_t, uint32_t>> records(recordCount);
    for (auto& [bucket, offset] : records)
        in.Read(bucket), in.Read(offset);
    const uint8_t* data;
    const size_t size = in.Remaining();
    in.ReadBytes(size, data);
    // Each record but the last owns the bytes up to the next record's offset, counted from the first's.
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        // With offsets 100, 130 and 150 the first record owns data bytes 0 to 29 and the second 30
        // to 49, while the third only marks the end. As each `to` is the next `from` and may not
        // fall, `from - origin` can't go below zero.
        const uint32_t origin = records[0].second, from = records[i].second, to = records[i + 1].second;
        if (records[i].first >= kBucketCount || to < from || to - origin > size)
            return false;
        ByteCursor entries(data + (from - origin), data + (to - origin));
        if (!ReadVersion1Entries(entries, records[i].first))
            return false;
    }
    return true;
}

bool BinaryDictionaryReader::ReadVersion2(ByteCursor& in, int8_t flag)
{
    uint8_t endianness = 0;
    if (flag >= 1 && !in.Read(endianness))
        return false;
    // With flag 0 no byte is read and the order is little-endian. It has to be set before the
    // name's length, the first number that depends on it.
    in.SetBigEndian(endianness & 1);
    dictionary_.SwitchToBinaryMode();
    uint32_t nameLength;
    const uint8_t* name;
    if (!in.Read(nameLength) || !in.ReadBytes(nameLength, name))
        return false;
    const std::string_view nameText(reinterpret_cast<const char*>(name), nameLength);
    // The name ends at its first NUL. An empty one, or one that starts with NUL, leaves the
    // dictionary's present name as it is.
    if (!nameText.empty() && nameText[0] != '\0')
        dictionary_.name_ = nameText.substr(0, nameText.find('\0'));
    Segment segment;
    BucketLists lists;
    if (!ReadSegment(in, segment, lists))
        return false;
    // Reached only when the whole segment was read, so a broken one adds nothing to the table.
    dictionary_.table_->AddLoadedSegment(std::move(segment), lists);
    return true;
}

}
