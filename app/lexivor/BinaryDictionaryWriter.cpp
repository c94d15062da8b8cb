// The version 2 writer: header, name, and one segment whose offsets are running sums of the lengths.
#include "app/lexivor/BinaryDictionaryWriter.h"

#include "app/lexivor/BinaryDictionaryReader.h"

#include <limits>

namespace rostek_private {

namespace {

// Serialises a WriteTable into one byte string: magic, single-byte header fields, name, then a
// segment. WriteBinaryDictionary builds a ByteSink over the caller's string and each helper
// appends through it, so the order of the calls is the file layout. Counts and byte totals go out
// before the arrays they describe. Lengths are checked only while the runs are written, so a
// failure can come after much output; the helpers then return false and the entry point empties
// the string.
constexpr uint8_t kVersion = 2;
constexpr uint8_t kWrittenFlag = 7;
constexpr std::string_view kDefaultName = "en_US";

class ByteSink {
public:
    ByteSink(std::string& out, bool bigEndian) : out_(out), bigEndian_(bigEndian) {}

    void Bytes(std::string_view bytes) { out_.append(bytes); }
    void U8(uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void U16(uint16_t value) { Number(value, 2); }
    void U32(uint32_t value) { Number(value, 4); }
    void Units(std::u16string_view units)
    {
        for (const char16_t unit : units)
            U16(unit);
    }

private:
    // Emits the lowest or highest byte first by choosing the shift: 0x0102 at width 2 gives shifts
    // 8, 0 and bytes 01 02 in big-endian order, shifts 0, 8 and bytes 02 01 otherwise.
    void Number(uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            U8(static_cast<uint8_t>(value >> 8 * (bigEndian_ ? width - 1 - i : i)));
    }

    std::string& out_;
    bool bigEndian_;
};

// Offsets as running sums of the lengths, checked against the widths of both.
template <typename Item, typename SizeOf>
bool writeRuns(ByteSink& sink, const std::vector<Item>& items, SizeOf sizeOf)
{
    uint64_t offset = 0;
    for (const Item& item : items) {
        if (sizeOf(item) > std::numeric_limits<uint16_t>::max() || offset > std::numeric_limits<uint32_t>::max())
            return false;
        // Lengths 3, 0, 5 give offsets 0, 3, 3; an empty item shares the offset of the next one.
        // All offsets come first, then all lengths.
        sink.U32(static_cast<uint32_t>(offset));
        offset += sizeOf(item);
    }
    // The loop tests only the offsets where items start, so the end of the last item needs its own
    // test.
    if (offset > std::numeric_limits<uint32_t>::max())
        return false;
    for (const Item& item : items)
        sink.U16(static_cast<uint16_t>(sizeOf(item)));
    return true;
}

// Two bytes per UTF-16 unit, so the longest value that fits a 16-bit length is 32767 units (65534
// bytes).
size_t valueBytes(const WriteEntry& entry) { return entry.value.size() * 2; }

template <typename SizeOf>
uint32_t totalOf(const std::vector<WriteEntry>& entries, SizeOf sizeOf)
{
    uint64_t total = 0;
    for (const WriteEntry& entry : entries)
        total += sizeOf(entry);
    // May wrap, but writeRuns later sums the same lengths in 64 bits and fails, which discards the
    // output.
    return static_cast<uint32_t>(total);
}

void writeBucketLists(ByteSink& sink, const WriteTable& table)
{
    for (const auto& list : table.buckets)
        sink.U16(list.first);
    for (const auto& list : table.buckets)
        sink.U32(static_cast<uint32_t>(list.second.size()));
    // Indices are written unchanged: the whole table becomes one segment, so an index in the table
    // is also the position in that segment.
    for (const auto& list : table.buckets)
        for (const uint32_t index : list.second)
            sink.U32(index);
}

struct Secondary {
    uint32_t entry;
    std::u16string_view text;
};

bool writeSecondaryTexts(ByteSink& sink, const std::vector<WriteEntry>& entries)
{
    std::vector<Secondary> texts;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].live && entries[i].secondary)
            texts.push_back({static_cast<uint32_t>(i), *entries[i].secondary});
    // Without secondary texts the block ends after this zero count; the size, entry numbers,
    // offsets and lengths follow only when there are some.
    sink.U32(static_cast<uint32_t>(texts.size()));
    if (texts.empty())
        return true;
    uint64_t size = 0;
    for (const Secondary& text : texts)
        size += text.text.size() * 2;
    sink.U32(static_cast<uint32_t>(size));
    for (const Secondary& text : texts)
        sink.U32(text.entry);
    if (!writeRuns(sink, texts, [](const Secondary& text) { return text.text.size() * 2; }))
        return false;
    for (const Secondary& text : texts)
        sink.Units(text.text);
    return true;
}

bool writeSegment(ByteSink& sink, const WriteTable& table, const BinaryWriteOptions& options)
{
    const std::vector<WriteEntry>& entries = table.entries;
    const auto keyBytes = [](const WriteEntry& entry) { return entry.keyed ? entry.key.size() : 0; };
    uint32_t live = 0;
    // Without keys nothing can mark an entry as deleted, so each one counts as live; with keys a
    // live entry also needs a nonempty key.
    for (const WriteEntry& entry : entries)
        live += !options.keys || (entry.live && keyBytes(entry) != 0);
    sink.U32(options.base);
    sink.U8(options.keys ? 'Y' : 'N');
    sink.U32(static_cast<uint32_t>(entries.size()));
    sink.U32(live);
    sink.U32(options.keys ? static_cast<uint32_t>(table.buckets.size()) : 0);
    if (options.keys)
        sink.U32(totalOf(entries, keyBytes));
    sink.U32(totalOf(entries, valueBytes));
    if ((options.keys && !writeRuns(sink, entries, keyBytes)) || !writeRuns(sink, entries, valueBytes))
        return false;
    if (options.keys)
        for (const WriteEntry& entry : entries)
            sink.Bytes(entry.keyed ? entry.key : std::string_view());
    // Deleted entries keep their slot in every run, since dropping one would shift the positions
    // the bucket lists refer to.
    for (const WriteEntry& entry : entries)
        sink.Units(entry.value);
    if (options.keys)
        writeBucketLists(sink, table);
    return writeSecondaryTexts(sink, entries);
}

}

bool WriteBinaryDictionary(const WriteTable& table, const BinaryWriteOptions& options, std::string& out)
{
    out.clear();
    // Entry counts and indices are narrowed to 32 bits further on; this test keeps those casts
    // exact.
    if (table.entries.size() > std::numeric_limits<uint32_t>::max())
        return false;
    ByteSink sink(out, options.bigEndian);
    sink.Bytes(BinaryDictionaryReader::kMagic);
    sink.U8(kVersion);
    sink.U8(kWrittenFlag);
    sink.U8(0);  // no code page: values are UTF-16
    // The fields up to here are single bytes, so a reader can learn the byte order before the
    // first wider number, the name length.
    sink.U8(options.bigEndian ? 1 : 0);
    const std::string_view name = table.name.empty() ? kDefaultName : table.name;
    sink.U32(static_cast<uint32_t>(name.size()));
    sink.Bytes(name);
    if (!writeSegment(sink, table, options)) {
        out.clear();
        return false;
    }
    return true;
}

}
