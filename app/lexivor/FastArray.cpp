// Segments, bucket lists, finding, adding, merging and deleting entries of the binary table.
#include "app/lexivor/FastArray.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace rostek_private {

namespace {

// Keys this long never match while merging.
constexpr size_t kMaxMergedKeyBytes = 1024;

}

// Returns a view into keyData, so growth of that vector can invalidate it. Needs a segment with
// keys, which callers test first; a deleted entry gives an empty view because its length is 0.
std::string_view Segment::Key(uint32_t position) const
{
    return {reinterpret_cast<const char*>(keyData.data()) + keyOffsets[position], keyLengths[position]};
}

std::u16string Segment::Value(uint32_t position) const
{
    const bool replaced = !valueReplacements.empty() && valueReplacements[position];
    const uint8_t* bytes = replaced ? valueReplacements[position]->data() : valueData.data() + valueOffsets[position];
    // Lengths are in bytes, so they are halved for units. The copy goes through memcpy because the
    // byte data need not be aligned for char16_t.
    std::u16string units(valueLengths[position] / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), bytes, units.size() * sizeof(char16_t));
    return units;
}

// Compares with the current length, not the original room: a value cut from 10 bytes to 4 and then
// set to 8 moves to a replacement buffer. Once an entry has such a buffer, it takes all later
// values of that entry until Delete frees it.
void Segment::SetValue(uint32_t position, const uint8_t* bytes, uint16_t length)
{
    if (!valueReplacements.empty() && valueReplacements[position]) {
        valueReplacements[position]->assign(bytes, bytes + length);
    } else if (length <= valueLengths[position]) {
        if (length)
            std::memcpy(valueData.data() + valueOffsets[position], bytes, length);
    } else {
        if (valueReplacements.empty())
            valueReplacements.resize(count);
        valueReplacements[position] = std::make_unique<std::vector<uint8_t>>(bytes, bytes + length);
    }
    valueLengths[position] = length;
}

std::pair<const Segment*, uint32_t> FastArray::Locate(uint32_t index) const
{
    if (index >= count_)
        return {nullptr, 0};
    // Finds the first segment starting past the index and steps back one. With bases 0, 100 and
    // 250, index 120 lands in the second segment at position 20. This relies on ascending bases,
    // which hold because each segment is appended with the table's count as its base.
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), index,
                                        [](uint32_t i, const Segment& segment) { return i < segment.base; });
    if (after == segments_.begin())
        return {nullptr, 0};
    const Segment& segment = *(after - 1);
    const uint32_t position = index - segment.base;
    return position < segment.count ? std::make_pair(&segment, position) : std::make_pair(nullptr, 0u);
}

std::pair<Segment*, uint32_t> FastArray::Locate(uint32_t index)
{
    const auto [segment, position] = static_cast<const FastArray*>(this)->Locate(index);
    return {const_cast<Segment*>(segment), position};
}

int64_t FastArray::FindInList(const std::vector<uint32_t>& list, size_t listLength, std::string_view key,
                              size_t maxKeyBytes) const
{
    // Refusing the empty key keeps deleted entries, whose key length is 0, from matching. The
    // limit is exclusive: when merging, a key of 1023 bytes can match and one of 1024 cannot.
    if (key.empty() || key.size() >= maxKeyBytes)
        return -1;
    for (size_t i = 0; i < listLength; ++i) {
        const auto [segment, position] = Locate(list[i]);
        if (segment && segment->keys && segment->keyLengths[position] == key.size() && segment->Key(position) == key)
            return list[i];
    }
    return -1;
}

int64_t FastArray::Find(std::string_view key) const
{
    const std::vector<uint32_t>& list = buckets_[KeyHash(key)];
    return FindInList(list, list.size(), key, std::numeric_limits<size_t>::max());
}

bool FastArray::IsLive(uint32_t index) const
{
    const auto [segment, position] = Locate(index);
    return segment && segment->IsLive(position);
}

std::u16string FastArray::Value(uint32_t index) const
{
    const auto [segment, position] = Locate(index);
    return segment && segment->IsLive(position) ? segment->Value(position) : std::u16string();
}

std::string_view FastArray::Key(uint32_t index) const
{
    const auto [segment, position] = Locate(index);
    return segment && segment->keys ? segment->Key(position) : std::string_view();
}

std::u16string FastArray::Secondary(uint32_t index) const
{
    const auto [segment, position] = Locate(index);
    if (!segment || !segment->IsLive(position))
        return {};
    // Secondary texts are numbered by position within the segment, not by table-wide index.
    for (const auto& text : segment->secondary)
        if (text.entry == position)
            return text.text;
    return {};
}

Segment& FastArray::OpenSegment()
{
    if (!openSegment_) {
        Segment segment;
        segment.base = count_;
        segments_.push_back(std::move(segment));
        openSegment_ = segments_.size() - 1;
    }
    return segments_[*openSegment_];
}

int64_t FastArray::AddOrReplace(std::string_view key, std::u16string_view value)
{
    if (key.empty() || key.size() > kMaxKeyBytes || value.size() > kMaxValueUnits)
        return -1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    // Fits 16 bits because kMaxValueUnits caps the value at 32767 units, or 65534 bytes.
    const auto length = static_cast<uint16_t>(value.size() * sizeof(char16_t));
    const int64_t found = Find(key);
    if (found >= 0) {
        const auto [segment, position] = Locate(static_cast<uint32_t>(found));
        segment->SetValue(position, bytes, length);
        return found;
    }
    Segment& segment = OpenSegment();
    // Offsets are taken before the bytes are appended. All per-entry arrays must grow together, as
    // one position indexes them all.
    segment.keyOffsets.push_back(static_cast<uint32_t>(segment.keyData.size()));
    segment.keyLengths.push_back(static_cast<uint16_t>(key.size()));
    segment.keyData.insert(segment.keyData.end(), key.begin(), key.end());
    segment.valueOffsets.push_back(static_cast<uint32_t>(segment.valueData.size()));
    segment.valueLengths.push_back(length);
    segment.valueData.insert(segment.valueData.end(), bytes, bytes + length);
    // Once sized, the replacements are indexed by position too and need a slot for the new entry;
    // while empty they are left so.
    if (!segment.valueReplacements.empty())
        segment.valueReplacements.emplace_back();
    ++segment.count;
    const uint32_t index = count_++;
    ++live_;
    buckets_[KeyHash(key)].push_back(index);
    // A full segment is closed, so the 101st addition in a row starts a new one.
    if (segment.count == kAddedSegmentSize)
        openSegment_.reset();
    return index;
}

// Works by zeroing the key length, so entries of a segment without keys cannot be deleted. The
// count and other indices stay as they are, and adding the same key again appends a new entry
// instead of reviving this one.
int64_t FastArray::Delete(uint32_t index)
{
    const auto [segment, position] = Locate(index);
    if (!segment || !segment->keys || !segment->IsLive(position))
        return -1;
    segment->keyLengths[position] = 0;
    segment->valueLengths[position] = 0;
    if (!segment->valueReplacements.empty())
        segment->valueReplacements[position].reset();
    auto& secondary = segment->secondary;
    secondary.erase(std::remove_if(secondary.begin(), secondary.end(),
                                   [&](const SecondaryText& text) { return text.entry == position; }),
                    secondary.end());
    --live_;
    return index;
}

void FastArray::AddLoadedSegment(Segment segment, const BucketLists& lists)
{
    const uint32_t tableCount = count_;
    // With 300 entries held, base 0 is merged or appended, base 300 is appended and base 200 is
    // dropped. An empty table takes any base, which is then rewritten to 0.
    if (segment.base != 0 && tableCount != 0 && segment.base != tableCount)
        return;
    if (segment.count > std::numeric_limits<uint32_t>::max() - tableCount)
        return;
    // Must be worked out before the base is overwritten on the next line. A segment without keys
    // has nothing to match and is simply appended.
    const bool merging = segment.base == 0 && tableCount != 0 && segment.keys;
    segment.base = tableCount;
    // Only the last segment may grow. An addition to an earlier one would get an index that Locate
    // resolves to a different segment.
    openSegment_.reset();

    // The lists grow only once the segment is kept; until then they hold the table's entries alone.
    std::vector<std::pair<uint16_t, uint32_t>> additions;
    additions.reserve(lists.indices.size());
    size_t next = 0;
    for (size_t list = 0; list < lists.buckets.size(); ++list) {
        const uint16_t bucket = lists.buckets[list];
        for (uint32_t k = 0; k < lists.counts[list]; ++k) {
            // Indices of all lists lie end to end, so one running cursor serves them: counts 2 and
            // 1 take indices 0 and 1, then 2.
            const uint32_t position = lists.indices[next++];
            if (merging && segment.keyLengths[position] != 0) {
                const std::vector<uint32_t>& held = buckets_[bucket];
                const int64_t existing = FindInList(held, held.size(), segment.Key(position), kMaxMergedKeyBytes);
                if (existing >= 0) {
                    const auto [target, targetPosition] = Locate(static_cast<uint32_t>(existing));
                    target->SetValue(targetPosition, segment.valueData.data() + segment.valueOffsets[position],
                                     segment.valueLengths[position]);
                    // The value now lives in the existing entry. Zeroing the lengths makes this
                    // copy dead: it keeps its position but enters no bucket list, and its
                    // secondary text is removed below.
                    segment.keyLengths[position] = 0;
                    segment.valueLengths[position] = 0;
                    continue;
                }
            }
            additions.emplace_back(bucket, tableCount + position);
        }
    }

    uint32_t live = 0;
    for (uint32_t position = 0; position < segment.count; ++position)
        live += segment.IsLive(position);
    // Also reached when every key was merged; the values are already in their target entries by
    // then, so dropping the segment loses nothing.
    if (live == 0)
        return;
    auto& secondary = segment.secondary;
    secondary.erase(std::remove_if(secondary.begin(), secondary.end(),
                                   [&](const SecondaryText& text) { return !segment.IsLive(text.entry); }),
                    secondary.end());
    for (const auto& [bucket, index] : additions)
        buckets_[bucket].push_back(index);
    // Adds the full count, dead entries included, so that the next base still matches the
    // positions in use.
    count_ += segment.count;
    live_ += live;
    segments_.push_back(std::move(segment));
}

void FastArray::Export(WriteTable& table) const
{
    for (const Segment& segment : segments_) {
        const size_t first = table.entries.size();
        for (uint32_t position = 0; position < segment.count; ++position) {
            WriteEntry entry;
            entry.keyed = segment.keys;
            entry.key = segment.keys ? segment.Key(position) : std::string_view();
            entry.value = segment.Value(position);
            entry.live = segment.IsLive(position);
            table.entries.push_back(std::move(entry));
        }
        // Turns a segment position into a table one: with 100 entries exported before this
        // segment, its position 5 is entry 105. The bucket lists are copied as they are, so they
        // match only if the table had no entries at the start.
        for (const SecondaryText& text : segment.secondary)
            table.entries[first + text.entry].secondary = text.text;
    }
    for (uint32_t bucket = 0; bucket < kBucketCount; ++bucket)
        if (!buckets_[bucket].empty())
            table.buckets.emplace_back(static_cast<uint16_t>(bucket), buckets_[bucket]);
}

}
