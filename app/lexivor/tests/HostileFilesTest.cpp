// Binary dictionaries cut at every byte, with buckets, counts and offsets outside the format: nothing is read out
// of bounds, nothing is allocated from a count the file cannot hold, and the dictionary is not consulted.
#include "app/lexivor/LexivorDictionary.h"

#include "app/lexivor/tests/LexivorFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's hooks (its header is not installed with the compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace {

using namespace lexivor_testing;

// The largest single allocation while watching; the sanitizer's allocator reports every one.
struct AllocationWatch {
    // The state is static because the hooks are plain function pointers that receive no context.
    static inline bool watching = false;
    static inline size_t largest = 0;

#if defined(__SANITIZE_ADDRESS__)
    static void onAllocation(const volatile void*, size_t size)
    {
        // Allocations outside the watched stretch, such as those for building files or test
        // messages, are not counted.
        if (watching && size > largest)
            largest = size;
    }
    static void onFree(const volatile void*) {}
    static bool install()
    {
        // The local static installs the hooks on the first call only; later calls return the
        // stored answer, so the loop below can ask for each file.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(onAllocation, onFree) != 0;
        return installed;
    }
#else
    // Without the sanitizer nothing is recorded, and false makes the test skip its size check.
    static bool install() { return false; }
#endif
};

// One value contains a line break, so a cut can also fall inside it, and a partly read value would
// differ from each of these.
const std::vector<Entry> kEntries = {{"/tavrel/app/Save", u"Sichern"}, {"/a/b/", u"five"}, {"/tavrel/ab", u"ten"},
                                     {"/multi", u"Zeile\r\nzwei"}};

// The flag chooses between the two ways of loading, as both have to notice a cut.
void load(LexivorDictionary& dictionary, const std::string& bytes, bool stream)
{
    if (stream) {
        std::istringstream in(bytes);
        dictionary.LoadFromStream(in);
    } else {
        dictionary.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

TEST(LexivorHostileFiles, FilesCutAtEveryByteAreNotConsulted)
{
    // A cut file may leave some entries behind, but only with complete values. The set holds the
    // values that may appear.
    std::set<std::u16string> values;
    for (const Entry& entry : kEntries)
        values.insert(entry.value);
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"version 1 kind 5", version1Kind5(kEntries)},
        {"version 1 kind 0", version1Kind0(kEntries)},
        {"version 2", version2(kEntries, {0, false})},
        {"version 2 big-endian", version2(kEntries, {1, true})},
    };
    for (const auto& file : files) {
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(std::string(file.name) + (stream ? " from a stream" : " from memory"));
            // The header is longer than 23 bytes, so the first cuts fall inside it. The last one
            // removes just the final byte.
            for (size_t cut = 21; cut < file.bytes.size(); ++cut) {
                LexivorDictionary dictionary;
                load(dictionary, file.bytes.substr(0, cut), stream);
                EXPECT_FALSE(dictionary.IsValid()) << cut;
                // What was read before the cut is what the file holds.
                dictionary.ForEachEntry([&](std::string_view, std::u16string_view value) {
                    EXPECT_TRUE(values.count(std::u16string(value))) << cut;
                });
            }
            // The uncut file is the counterpart: it must load, so that the failures above are
            // known to come from the cut and not from a badly built file.
            LexivorDictionary whole;
            load(whole, file.bytes, stream);
            EXPECT_TRUE(whole.IsValid());
            EXPECT_EQ(whole.Count(), kEntries.size());
        }
    }
}

// A version 2 header and name, then the segment's fields as given.
std::string version2Segment(const Bytes& segment) { return header(2, 0) + Bytes().u32(0).text + segment.text; }

TEST(LexivorHostileFiles, FieldsOutsideTheFormatDropTheWholeSegment)
{
#if defined(__SANITIZE_ADDRESS__)
    // If the hooks can't be installed in a sanitizer build, the test fails here; otherwise the
    // size checks below would be skipped unnoticed.
    ASSERT_TRUE(AllocationWatch::install());
#endif
    // Close to the top of the 32-bit range, so that sums kept in 32 bits wrap: adding 16 gives 0,
    // which would pass a careless bounds check.
    const uint32_t huge = 0xFFFFFFF0;
    // A well-formed version 2 segment of one entry "/k" = "v", with fields replaced one at a time.
    const auto segment = [](uint32_t count, uint32_t lists, uint32_t keyBytes, uint32_t valueBytes,
                            uint32_t keyOffset, uint32_t valueOffset, uint16_t bucket, uint32_t listCount,
                            uint32_t index, uint32_t secondaryCount) {
        // The parameters change only what the fields claim. The data behind them is always one
        // two-byte key, one two-byte value and one bucket list, so a larger claim is not backed by
        // the file.
        Bytes b;
        b.u32(0).u8('Y').u32(count).u32(1).u32(lists).u32(keyBytes).u32(valueBytes);
        b.u32(keyOffset).u16(2).u32(valueOffset).u16(2).raw("/k").units(u"v");
        b.u16(bucket).u32(listCount).u32(index).u32(secondaryCount);
        return version2Segment(b);
    };
    // The key's true bucket is needed, so that a file with one altered field has no second fault.
    const uint16_t bucket = static_cast<uint16_t>(formatHash("/k"));
    // With no field altered the builder must match version2 exactly. Otherwise the cases below
    // could be rejected for a reason other than the one they name.
    ASSERT_EQ(segment(1, 1, 2, 2, 0, 0, bucket, 1, 0, 0), version2({{"/k", u"v"}}, {0, false, 0, true, ""}));
    // Apart from the named fault the data fits where it can. Key offset 1 plus length 2 ends at 3,
    // past the 2 bytes of key data. In the kind 0 case with bucket 1021 the offsets 0 and 10
    // enclose exactly one record, 4 + 1 + 4 + 1 bytes, so only the bucket number is wrong.
    const struct {
        const char* fault;
        std::string bytes;
    } files[] = {
        {"huge entry count", segment(huge, 1, 2, 2, 0, 0, bucket, 1, 0, 0)},
        {"huge list count", segment(1, huge, 2, 2, 0, 0, bucket, 1, 0, 0)},
        {"huge key bytes", segment(1, 1, huge, 2, 0, 0, bucket, 1, 0, 0)},
        {"huge value bytes", segment(1, 1, 2, huge, 0, 0, bucket, 1, 0, 0)},
        {"key offset past its data", segment(1, 1, 2, 2, 1, 0, bucket, 1, 0, 0)},
        {"value offset past its data", segment(1, 1, 2, 2, 0, huge, bucket, 1, 0, 0)},
        {"bucket 1021", segment(1, 1, 2, 2, 0, 0, 1021, 1, 0, 0)},
        {"huge list length", segment(1, 1, 2, 2, 0, 0, bucket, huge, 0, 0)},
        {"index past the segment", segment(1, 1, 2, 2, 0, 0, bucket, 1, 1, 0)},
        {"huge secondary count", segment(1, 1, 2, 2, 0, 0, bucket, 1, 0, huge)},
        {"huge name", header(2, 0) + Bytes().u32(huge).raw("en_US").text},
        {"version 1 kind 5, huge bucket count", header(1, 5) + Bytes().u32(huge).u32(2).text},
        {"version 1 kind 5, huge length count", header(1, 5) + Bytes().u32(1).u32(huge).u16(1).text},
        {"version 1 kind 5, bucket 1021", header(1, 5) + Bytes().u32(1).u32(2).u32(1).u32(2).u16(1021).raw("kv").text},
        {"version 1 kind 5, odd length count", header(1, 5) + Bytes().u32(1).u32(1).u32(1).u16(3).raw("k").text},
        {"version 1 kind 5, huge key length", header(1, 5) + Bytes().u32(1).u32(2).u32(huge).u32(2).u16(3).text},
        {"version 1 kind 0, huge record count", header(1, 0) + Bytes().u16(0xFFFF).u16(3).u32(0).text},
        {"version 1 kind 0, offsets going back",
         header(1, 0) + Bytes().u16(2).u16(3).u32(100).u16(0).u32(90).text},
        {"version 1 kind 0, offsets past the end", header(1, 0) + Bytes().u16(2).u16(3).u32(0).u16(0).u32(huge).text},
        {"version 1 kind 0, bucket 1021",
         header(1, 0) + Bytes().u16(2).u16(1021).u32(0).u16(0).u32(10).u32(1).raw("k").u32(1).raw("v").text},
        {"version 1 kind 0, huge key length",
         header(1, 0) + Bytes().u16(2).u16(3).u32(0).u16(0).u32(8).u32(huge).u32(0).text},
        {"version 3", header(3, 0) + Bytes().u32(0).text},
        {"version 1 kind 4", header(1, 4) + Bytes().u32(0).text},
        {"version 2 negative flag", header(2, 0x80) + Bytes().u32(0).text},
        {"header cut short", header(2, 0).substr(0, 23)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.fault);
        LexivorDictionary dictionary;
        // The maximum is cleared before watching starts and watching stops before the first
        // expectation, so only the load itself is measured.
        AllocationWatch::largest = 0;
        AllocationWatch::watching = true;
        load(dictionary, file.bytes, false);
        AllocationWatch::watching = false;
        EXPECT_FALSE(dictionary.IsValid());
        // A fault in a late field, such as the secondary count, must also discard entries that
        // were read correctly before it.
        EXPECT_EQ(dictionary.Count(), 0u);
        EXPECT_FALSE(dictionary.Contains("/k"));
        if (AllocationWatch::install()) {
            // The bound follows the real file size and not a count stated in it: a file of 70
            // bytes allows 1164 bytes in one allocation, while a buffer sized from the huge value
            // would take almost 4 GiB.
            EXPECT_LE(AllocationWatch::largest, 2 * file.bytes.size() + 1024);
        }
    }
}

}
