// Version 2 segments: arrays read in one piece each, then checked.
#include "app/lexivor/SegmentReader.h"

#include <algorithm>
#include <utility>

namespace rostek_private {

namespace {

// Reads one segment from the cursor in the order of its parts: header, entry arrays with their
// data, bucket lists, secondary texts. Counts and sizes from the header drive the later steps, and
// each step begins where the one before left the cursor, so none can be moved. The first failure
// ends the chain and may leave the segment and lists partly filled. Segments without keys have
// neither key arrays nor bucket lists.
constexpr bool kHostBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

bool readData(ByteCursor& in, uint32_t size, std::vector<uint8_t>& data)
{
    const uint8_t* bytes;
    if (!in.ReadBytes(size, bytes))
        return false;
    // A copy, so the segment does not depend on the cursor's buffer.
    data.assign(bytes, bytes + size);
    return true;
}

void toHostUnits(std::vector<uint8_t>& data, bool bigEndian)
{
    if (bigEndian == kHostBigEndian)
        return;
    // Written as i + 1 < size so that empty data is skipped and the last byte of an odd size stays
    // in place.
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        std::swap(data[i], data[i + 1]);
}

template <typename Length>
bool runsFit(const std::vector<uint32_t>& offsets, const std::vector<Length>& lengths, size_t size)
{
    // The sum is taken in 64 bits because 32 would wrap: offset 0xFFFFFFFF with length 2 would
    // come to 1 and pass. A run that ends exactly at the size fits.
    for (size_t i = 0; i < offsets.size(); ++i)
        if (uint64_t(offsets[i]) + lengths[i] > size)
            return false;
    return true;
}

bool readHeader(ByteCursor& in, Segment& segment, uint32_t& bucketLists, uint32_t& keyBytes, uint32_t& valueBytes)
{
    uint8_t keys;
    uint32_t live;  // counted again from the key lengths
    if (!in.Read(segment.base) || !in.Read(keys) || !in.Read(segment.count) || !in.Read(live) ||
        !in.Read(bucketLists))
        return false;
    // Any byte but 'N' means that keys are present. Only then does the key size stand in the
    // input, and otherwise keyBytes keeps the caller's zero.
    segment.keys = keys != 'N';
    return (!segment.keys || in.Read(keyBytes)) && in.Read(valueBytes);
}

bool readEntries(ByteCursor& in, Segment& segment, uint32_t keyBytes, uint32_t valueBytes)
{
    if (segment.keys && (!in.ReadArray(segment.count, segment.keyOffsets) ||
                         !in.ReadArray(segment.count, segment.keyLengths)))
        return false;
    if (!in.ReadArray(segment.count, segment.valueOffsets) || !in.ReadArray(segment.count, segment.valueLengths))
        return false;
    if ((segment.keys && !readData(in, keyBytes, segment.keyData)) || !readData(in, valueBytes, segment.valueData))
        return false;
    // Only the values are UTF-16; the key data stays as bytes.
    toHostUnits(segment.valueData, in.BigEndian());
    return runsFit(segment.keyOffsets, segment.keyLengths, segment.keyData.size()) &&
           runsFit(segment.valueOffsets, segment.valueLengths, segment.valueData.size());
}

bool readBucketLists(ByteCursor& in, uint32_t count, uint32_t entries, BucketLists& lists)
{
    if (!in.ReadArray(count, lists.buckets) || !in.ReadArray(count, lists.counts))
        return false;
    // The counts add up to the number of indices that follow: counts of 2 and 3 mean five indices.
    uint64_t total = 0;
    for (const uint32_t length : lists.counts)
        total += length;
    if (!in.ReadArray(total, lists.indices))
        return false;
    return std::all_of(lists.buckets.begin(), lists.buckets.end(), [](uint16_t b) { return b < kBucketCount; }) &&
           std::all_of(lists.indices.begin(), lists.indices.end(), [&](uint32_t i) { return i < entries; });
}

bool readSecondaryTexts(ByteCursor& in, Segment& segment)
{
    uint32_t count, size;
    if (!in.Read(count))
        return false;
    // Nothing follows a zero count, so reading a size here would take bytes that are not this
    // segment's.
    if (count == 0)
        return true;
    std::vector<uint32_t> entries, offsets;
    std::vector<uint16_t> lengths;
    std::vector<uint8_t> data;
    if (!in.Read(size) || !in.ReadArray(count, entries) || !in.ReadArray(count, offsets) ||
        !in.ReadArray(count, lengths) || !readData(in, size, data) || !runsFit(offsets, lengths, data.size()))
        return false;
    toHostUnits(data, in.BigEndian());
    // By now the arrays have been read at this count, so the input really holds that many.
    segment.secondary.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i] >= segment.count)
            return false;
        // Lengths are in bytes: 6 gives three units, and 7 gives three as well, without the odd
        // byte.
        std::u16string text(lengths[i] / 2, u'\0');
        // Copied byte by byte, as an offset into the data need not be aligned for char16_t.
        std::copy_n(data.begin() + offsets[i], text.size() * sizeof(char16_t), reinterpret_cast<uint8_t*>(text.data()));
        segment.secondary.push_back({entries[i], std::move(text)});
    }
    return true;
}

}

bool ReadSegment(ByteCursor& in, Segment& segment, BucketLists& lists)
{
    uint32_t bucketLists = 0, keyBytes = 0, valueBytes = 0;
    return readHeader(in, segment, bucketLists, keyBytes, valueBytes) &&
           readEntries(in, segment, keyBytes, valueBytes) &&
           (!segment.keys || readBucketLists(in, bucketLists, segment.count, lists)) &&
           readSecondaryTexts(in, segment);
}

}
