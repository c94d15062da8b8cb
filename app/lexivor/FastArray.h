// The binary table of a dictionary: segments of entries, each array used as loaded, reached through 1021 bucket
// lists of table-wide entry indices.
#pragma once

#include "app/lexivor/DictionaryKey.h"
#include "app/lexivor/WriteTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rostek_private {

struct SecondaryText {
    uint32_t entry;
    std::u16string text;
};

// Entries from one file or from additions; value data holds UTF-16 units in host order.
struct Segment {
    uint32_t base = 0;
    uint32_t count = 0;
    bool keys = true;
    std::vector<uint32_t> keyOffsets;
    std::vector<uint16_t> keyLengths;
    std::vector<uint32_t> valueOffsets;
    std::vector<uint16_t> valueLengths;
    std::vector<uint8_t> keyData;
    std::vector<uint8_t> valueData;
    std::vector<SecondaryText> secondary;
    // Values changed to a longer text; sized on the first such change.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> valueReplacements;

    bool IsLive(uint32_t position) const { return !keys || keyLengths[position] != 0; }
    std::string_view Key(uint32_t position) const;
    std::u16string Value(uint32_t position) const;
    // The bytes of a value, in place when they fit its current length, else in a replacement buffer.
    void SetValue(uint32_t position, const uint8_t* bytes, uint16_t length);
};

// Bucket lists of a loaded segment: bucket numbers, list lengths, then every list's indices in the segment.
struct BucketLists {
    std::vector<uint16_t> buckets;
    std::vector<uint32_t> counts;
    std::vector<uint32_t> indices;
};

class FastArray {
public:
    static constexpr uint32_t kAddedSegmentSize = 100;
    static constexpr size_t kMaxKeyBytes = 0xFFFF;
    static constexpr size_t kMaxValueUnits = 0xFFFF / 2;

    uint32_t Count() const { return count_; }
    uint32_t LiveCount() const { return live_; }

    // The table-wide index of the key; -1 when absent.
    int64_t Find(std::string_view key) const;
    bool IsLive(uint32_t index) const;
    // Empty for an index that is not live.
    std::u16string Value(uint32_t index) const;
    std::string_view Key(uint32_t index) const;
    // Empty for an index that is not live or has no secondary text.
    std::u16string Secondary(uint32_t index) const;

    // Replaces the key's value, else appends the entry to the open segment; -1 for an empty or too long key or
    // value.
    int64_t AddOrReplace(std::string_view key, std::u16string_view value);
    // Empties a live keyed entry; its index stays in its bucket list and no longer matches. -1 when not live.
    int64_t Delete(uint32_t index);

    // A checked segment from a file: dropped when its base does not fit the table, merged (its keys replacing
    // values already held) when its base is 0 and the table holds entries, dropped too when nothing in it is live.
    void AddLoadedSegment(Segment segment, const BucketLists& lists);

    // Live entries in index order.
    template <typename Visit>
    void ForEachLive(Visit&& visit) const;
    // Every entry in index order (deleted ones too, so that the bucket lists keep their meaning) and the lists.
    void Export(WriteTable& table) const;

private:
    // The segment holding a table-wide index and the index's position in it.
    std::pair<Segment*, uint32_t> Locate(uint32_t index);
    std::pair<const Segment*, uint32_t> Locate(uint32_t index) const;
    int64_t FindInList(const std::vector<uint32_t>& list, size_t listLength, std::string_view key,
                       size_t maxKeyBytes) const;
    Segment& OpenSegment();

    std::array<std::vector<uint32_t>, kBucketCount> buckets_;
    std::vector<Segment> segments_;
    uint32_t count_ = 0;
    uint32_t live_ = 0;
    std::optional<size_t> openSegment_;
};

template <typename Visit>
void FastArray::ForEachLive(Visit&& visit) const
{
    for (const Segment& segment : segments_)
        for (uint32_t position = 0; position < segment.count; ++position)
            if (segment.IsLive(position))
                visit(segment.keys ? segment.Key(position) : std::string_view(), segment.Value(position));
}

}
