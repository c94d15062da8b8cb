// Telemetry file metadata: the header probe, the block's encoding, appending and reading back.
#include "telemetry/capture/MetaDataBlockWriter.h"
#include "telemetry/capture/TelemetryFileHeader.h"
#include "telemetry/capture/TelemetryFileMetaData.h"
#include "telemetry/capture/tests/support/KvlFiles.h"
#include "telemetry/decoding/NoltStreamReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;

// Checks how a file's version header is recognised and how metadata blocks are encoded, appended
// behind the data and read back. Expected bytes are built with NoltStreamEncoder, independently of
// the writer under test. Probe tests and the test of unreadable offsets work on streams in memory,
// while the append tests go through a real file at the fixture's path. The number in the header
// ties the parts together: appending stores there where the first block starts, and reading begins
// at that offset, so both sides must agree on it.
std::istringstream asStream(const Bytes& bytes) { return std::istringstream(std::string(bytes.begin(), bytes.end())); }

FileVersion probe(const Bytes& bytes)
{
    std::istringstream in = asStream(bytes);
    return detectFileVersion(in);
}

// A ".value" block entry encoded independently of the writer: traits and strings inline.
NoltStreamEncoder& entry(NoltStreamEncoder& encoder, const std::string& name)
{
    // The value is still owed when this returns; the caller chains it, as in entry(encoder,
    // "a").integer(-5).
    return encoder.object(".value", {"name", "value"}).string(name);
}

class MetaDataFile : public ::testing::Test {
protected:
    fs::path path = fs::path(std::getenv("TMPDIR")) / "capture.kvl";

    SimpleValueMap read()
    {
        SimpleValueMap entries;
        // Opens the file anew each time, so it sees what the last append left on disk.
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(readFileMetaData(in, entries));
        return entries;
    }
};

TEST(FileVersionProbe, RecognisesBothHeaderFormsAndRejectsForeignStarts)
{
    const uint64_t versionEnd = versionObject().size();
    const FileVersion dated = probe(makeKvl({}));
    EXPECT_TRUE(dated.found);
    EXPECT_EQ(dated.versionObjectEnd, versionEnd);
    EXPECT_TRUE(dated.hasDate);
    EXPECT_FALSE(dated.hasMeta);
    KvlOptions meta;
    meta.dateHeader = false;
    const FileVersion withMeta = probe(makeKvl(meta));
    EXPECT_TRUE(withMeta.found && withMeta.hasMeta && !withMeta.hasDate);

    // Each of these starts departs from a valid version object in one respect: an additional
    // member, a longer name, another class or no name at all.
    NoltStreamEncoder extraMember;
    extraMember.object(".value", {"name", "value", "extra"}).string(".tlm.version").string("3,2").integer(1);
    NoltStreamEncoder otherName;
    otherName.object(".value", {"name", "value"}).string(".tlm.versions").string("3,2");
    NoltStreamEncoder otherClass;
    otherClass.object(".time", {"name", "value"}).string(".tlm.version").string("3,2");
    NoltStreamEncoder noName;
    noName.object(".value", {"value"}).string("3,2");
    // A whole valid file follows each wrong start, so the rejection is due to the start and not to
    // a lack of bytes.
    const Bytes padding = makeKvl({});
    for (const Bytes& start : {extraMember.take(), otherName.take(), otherClass.take(), noName.take(), Bytes{0x04, 0x05}}) {
        SCOPED_TRACE(::testing::PrintToString(start));
        EXPECT_FALSE(probe(concat({start, padding})).found);
    }
    const Bytes full = makeKvl({});
    // One byte short of the 200 that the probe needs: even a valid header is rejected in a file
    // this short.
    EXPECT_FALSE(probe(Bytes(full.begin(), full.begin() + 199)).found);
    EXPECT_FALSE(probe(Bytes(300, 0xFF)).found);
}

TEST(FileVersionProbe, MarkerBeyondTheProbedBytesIsNotSeen)
{
    // A version object of 197 bytes, so that the marker ends past byte 200.
    KvlOptions options;
    options.version = std::string(160, '3');
    ASSERT_EQ(versionObject(options.version).size(), 197u);
    const FileVersion version = probe(makeKvl(options));
    // The version object ends at byte 197, within the probed 200, so the version is still found
    // although the marker behind it is not.
    EXPECT_TRUE(version.found);
    EXPECT_FALSE(version.hasDate || version.hasMeta);
}

TEST(MetaDataBlockWriterTest, EncodesEveryEntryWithItsOwnTraitsAndStrings)
{
    SimpleValueMap entries;
    // Set out of order on purpose: the expected block lists a before b.
    entries.set("b", true);
    entries.set("a", -5);
    entries.set("c", 2.5);
    entries.set("d", 300000000);
    entries.set("e", false);
    entries.set("text", "not written");
    std::string block;
    MetaDataBlockWriter(entries).write(7.0, block);

    NoltStreamEncoder expected(false);
    // The date passed to write() becomes the first entry, ahead of those of the map. The string
    // entry does not appear in the expected block at all.
    entry(expected, ".tlm.date").number(7.0);
    entry(expected, "a").integer(-5);
    entry(expected, "b").boolean(true);
    entry(expected, "c").number(2.5);
    entry(expected, "d").number(300000000);
    entry(expected, "e").boolean(false);
    EXPECT_EQ(Bytes(block.begin(), block.end()), expected.bytes());

    std::string undated;
    // Without a date and without entries there is nothing to encode, so the block has no bytes.
    MetaDataBlockWriter(SimpleValueMap()).write(MetaDataBlockWriter::noDate, undated);
    EXPECT_TRUE(undated.empty());
}

TEST_F(MetaDataFile, OldHeaderIsCutToTheDataAndConvertedInPlace)
{
    const double date = 1365780612.5;
    KvlOptions options;
    options.headerValue = date;
    const Bytes data = makeKvl(options);
    writeFile(path, concat({data, Bytes{0x0A, 0x23}}));  // a torn object after the data
    SimpleValueMap entries;
    entries.set(".tlm.optimize.selectionStart", 3);
    // Passing the size of the data cuts off the two torn bytes behind it before the block is
    // written.
    ASSERT_TRUE(appendFileMetaData(path.string(), data.size(), entries));

    const uint64_t versionEnd = versionObject().size();
    NoltStreamEncoder block(false);
    entry(block, ".tlm.date").number(date);
    entry(block, ".tlm.optimize.selectionStart").integer(3);
    // The new header field is as long as the old one, so the data keeps its position. The field
    // now holds the data length, which is where the block starts, and the old date moves into the
    // block as its first entry.
    const Bytes expected = concat({Bytes(data.begin(), data.begin() + long(versionEnd)),
        Bytes(metaHeaderMarker.begin(), metaHeaderMarker.end()), bigEndianDouble(double(data.size())),
        Bytes(data.begin() + long(versionEnd + headerFieldLength), data.end()), block.bytes()});
    EXPECT_EQ(readFile(path), expected);

    const SimpleValueMap back = read();
    EXPECT_EQ(back.getDouble(".tlm.date", 0), date);
    EXPECT_EQ(back.getInt(".tlm.optimize.selectionStart", 0), 3);
}

TEST_F(MetaDataFile, AppendingTwiceKeepsTheFirstOffsetAndLaterValuesWin)
{
    const Bytes data = makeKvl(KvlOptions::emptyMetaHeader());
    writeFile(path, data);
    SimpleValueMap first;
    first.set(".tlm.optimize.selectionStart", 3);
    first.set(".tlm.optimize.startedIn3DStandbyMode", true);
    ASSERT_TRUE(appendFileMetaData(path.string(), data.size(), first));
    const Bytes once = readFile(path);

    SimpleValueMap second;
    second.set(".tlm.optimize.selectionStart", 9);
    second.set(".tlm.optimize.selectionEnd", false);
    // The same data length is passed again, but the first block is neither cut off nor
    // overwritten. As the old content must remain a prefix, header included, the stored offset
    // still points at the first block.
    ASSERT_TRUE(appendFileMetaData(path.string(), data.size(), second));
    const Bytes twice = readFile(path);
    // Asserted first because std::equal below reads as many bytes from twice as once has.
    ASSERT_GT(twice.size(), once.size());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), twice.begin()));

    const SimpleValueMap back = read();
    // Both blocks are read into one map: selectionStart occurs in each and ends as 9, which leaves
    // three names.
    EXPECT_EQ(back.entries().size(), 3u);
    EXPECT_EQ(back.getInt(".tlm.optimize.selectionStart", 0), 9);
    EXPECT_TRUE(back.getBool(".tlm.optimize.startedIn3DStandbyMode", false));
    EXPECT_FALSE(back.getBool(".tlm.optimize.selectionEnd", true));
}

TEST_F(MetaDataFile, DataLengthZeroRecordsTheWholeFileSoTheBlockIsFound)
{
    for (const bool dateHeader : {true, false}) {
        SCOPED_TRACE(dateHeader);
        KvlOptions options;
        options.dateHeader = dateHeader;
        // In the dated form the field holds a date, in the other form an offset of 0; appending
        // must replace either with the offset of the block.
        options.headerValue = dateHeader ? 42.0 : 0.0;
        const Bytes data = makeKvl(options);
        writeFile(path, data);
        SimpleValueMap entries;
        entries.set(".tlm.optimize.startedIn3DStandbyMode", true);
        // A length of 0 stands for the whole file as it is before the append, so the offset read
        // below equals data.size().
        ASSERT_TRUE(appendFileMetaData(path.string(), 0, entries));
        double offset = 0;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(readHeaderDouble(in, versionObject().size() + 14, offset));
        EXPECT_EQ(offset, double(data.size()));
        EXPECT_TRUE(read().getBool(".tlm.optimize.startedIn3DStandbyMode", false));
    }
}

TEST_F(MetaDataFile, LargeIntegersComeBackAsDoublesAndTypedGettersFallBack)
{
    writeFile(path, makeKvl(KvlOptions::emptyMetaHeader()));
    SimpleValueMap entries;
    // Integers beyond 2^28 in size are stored as doubles: 300000000 exceeds 268435456, while
    // -268435456 is exactly -2^28 and stays an integer.
    entries.set("big", 300000000);
    entries.set("small", -268435456);
    entries.set("flag", true);
    ASSERT_TRUE(appendFileMetaData(path.string(), 0, entries));
    const SimpleValueMap back = read();
    // The typed getters do not convert: the stored double gives getInt's fallback of -1, just as
    // the boolean below gives 7.
    EXPECT_EQ(back.getInt("big", -1), -1);
    EXPECT_EQ(back.getDouble("big", 0), 300000000.0);
    EXPECT_EQ(back.getInt("small", 0), -268435456);
    EXPECT_EQ(back.getInt("flag", 7), 7);
    EXPECT_EQ(back.getDouble("missing", 0.25), 0.25);
}

TEST_F(MetaDataFile, UnreadableBlocksLeaveTheMapAsItWas)
{
    KvlOptions base;
    base.dateHeader = false;
    const Bytes block = [] {
        NoltStreamEncoder encoder(false);
        entry(encoder, "a").integer(1);
        return encoder.take();
    }();
    // The header number is a double of fixed width, so the size computed here holds for whatever
    // offset a case puts in. Taking block.size() off it gives the start of the block.
    const double size = double(makeKvl(base).size() + block.size());
    const double versionEnd = double(versionObject().size());
    struct Case {
        const char* what;
        double offset;
        bool readable;
    };
    // An offset of 0 means no metadata and succeeds, and an offset equal to the file size is an
    // empty block. Other offsets must be whole numbers between the end of the header and the end
    // of the file, and must start a readable object.
    const Case cases[] = {
        {"no metadata", 0, true},
        {"block at the end of the data", size - double(block.size()), true},
        {"empty block at the end of the file", size, true},
        {"past the end", size + 1, false},
        {"inside the header", versionEnd + 3, false},
        {"not a whole number", size - double(block.size()) + 0.5, false},
        {"negative", -8, false},
        {"not a number", std::nan(""), false},
        {"huge", 1e300, false},
        {"inside a string of the data", versionEnd + 26, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KvlOptions options = base;
        options.headerValue = c.offset;
        const Bytes file = concat({makeKvl(options), block});
        SimpleValueMap entries;
        // An entry from before the read shows that a refused block changes nothing and that a good
        // one is added to what is there.
        entries.set("kept", 1);
        std::istringstream in = asStream(file);
        EXPECT_EQ(readFileMetaData(in, entries), c.readable);
        // True for the second case alone, where the map ends with kept and a; in all others just
        // kept remains.
        const bool blockRead = c.readable && c.offset != 0 && c.offset != size;
        EXPECT_EQ(entries.entries().size(), blockRead ? 2u : 1u);
    }
}

// A block longer than any value the stream reader takes is refused before it is read; the file is
// sparse, so its zeros take no room.
TEST_F(MetaDataFile, ABlockLongerThanTheLargestValueIsRefusedUnread)
{
    KvlOptions options = KvlOptions::emptyMetaHeader();
    // The offset equals the length of the data, so everything the resize adds counts as the block:
    // one byte more than the limit.
    options.headerValue = double(makeKvl(options).size());
    writeFile(path, makeKvl(options));
    fs::resize_file(path, fs::file_size(path) + NoltReaderLimits{}.maxValueBytes + 1);
    SimpleValueMap entries;
    std::ifstream in(path, std::ios::binary);
    EXPECT_FALSE(readFileMetaData(in, entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(MetaDataFile, FilesThatCannotTakeMetadataAreLeftAlone)
{
    SimpleValueMap entries;
    entries.set("a", 1);
    EXPECT_FALSE(appendFileMetaData((path.parent_path() / "missing.kvl").string(), 0, entries));

    const Bytes full = makeKvl({});
    NoltStreamEncoder extraMember;
    extraMember.object(".value", {"name", "value", "extra"}).string(".tlm.version").string("3,2").integer(1);
    // The smallest data length that can be accepted, as the data cannot end inside the header; one
    // byte less is refused below.
    const uint64_t headerEnd = versionObject().size() + headerFieldLength;
    struct Case {
        const char* what;
        Bytes file;
        uint64_t dataLength;
    };
    const Case cases[] = {
        {"shorter than the probe", Bytes(full.begin(), full.begin() + 150), 0},
        {"extra member", concat({extraMember.take(), full}), 0},
        {"data length past the end", full, full.size() + 1},
        {"data length inside the header", full, headerEnd - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.file);
        EXPECT_FALSE(appendFileMetaData(path.string(), c.dataLength, entries));
        EXPECT_EQ(readFile(path), c.file);
        std::ifstream in(path, std::ios::binary);
        SimpleValueMap none;
        // The expectation hangs on the case's text: those starting with "data length" hold a
        // complete valid file, which reads successfully as having no metadata. The other two have
        // no recognisable header, so reading fails as well.
        EXPECT_EQ(readFileMetaData(in, none), std::string(c.what).rfind("data length", 0) == 0);
        EXPECT_TRUE(none.empty());
    }
}

}
}
