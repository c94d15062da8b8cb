// Stream checksums: the same however the bytes come, the file's own, and made again after a few changes from the sums
// of the pieces that stayed.
#include "platform/descriptors/Descriptor.h"
#include "platform/fileops/FileChecksum.h"
#include "platform/fileops/StreamChecksum.h"
#include "platform/fileops/tests/support/TextFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include <fcntl.h>

namespace fs = std::filesystem;

namespace {

using platform::StreamChecksum;

constexpr std::size_t piece = StreamChecksum::pieceSize;

// The generator's sequence is fixed by the standard for a given seed, so a failing length fails
// again with the same bytes.
std::string randomBytes(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

// Feeds the bytes in order, the last step cut to what is left: 70 bytes in steps of 31 go in as
// 31, 31 and 8. The step must not be 0, or the loop would not advance; empty bytes add nothing.
std::uint64_t checksumInSteps(const std::string& bytes, std::size_t step)
{
    StreamChecksum checksum;
    for (std::size_t at = 0; at < bytes.size(); at += step)
        checksum.add(bytes.data() + at, std::min(step, bytes.size() - at));
    return checksum.value();
}

class StreamChecksumTest : public testing::Test {
protected:
    std::uint64_t checksumOfFile(const std::string& bytes)
    {
        platform::testing::writeText(file, bytes);
        return platform::fileChecksum(file).value();
    }

    const fs::path file = fs::path(std::getenv("TMPDIR")) / "checksummed";
};

TEST_F(StreamChecksumTest, IsTheFilesOwnHoweverItsBytesCome)
{
    // No bytes at all, less than a piece, exactly one piece, and several with a part of one at the
    // end.
    for (const std::size_t length : {std::size_t(0), std::size_t(31), piece, 3 * piece + 17}) {
        const std::string bytes = randomBytes(length, unsigned(length));
        // One more than the size gives a single add of everything, and keeps the step above 0 for
        // the empty case.
        const std::uint64_t whole = checksumInSteps(bytes, bytes.size() + 1);
        for (const std::size_t step : {std::size_t(1), std::size_t(31), std::size_t(4096), piece + 7})
            EXPECT_EQ(checksumInSteps(bytes, step), whole) << length << " bytes in steps of " << step;
        EXPECT_EQ(checksumOfFile(bytes), whole) << length << " bytes";
    }
}

TEST_F(StreamChecksumTest, TellsBytesMovedChangedOrCut)
{
    const std::string bytes = randomBytes(2 * piece + 100, 7);
    // The same bytes at the same length with the first piece put last, so only their order can
    // tell the two apart.
    std::string moved = bytes.substr(piece) + bytes.substr(0, piece);
    std::string changed = bytes;
    changed[piece + 3] ^= 1;
    const std::uint64_t checksum = checksumInSteps(bytes, 4096);
    // The added zero byte would go unnoticed if the end were merely padded with zeros and the
    // length left out.
    for (const std::string& other : {moved, changed, bytes.substr(0, bytes.size() - 1), bytes + '\0'})
        EXPECT_NE(checksumInSteps(other, 4096), checksum);
}

// A capture written as it arrived, then cut after its last whole value and given a header and a block in place: its
// checksum from the pieces it was written with and the few the changes touched is the checksum of its bytes.
TEST_F(StreamChecksumTest, IsMadeAgainAfterAFewChangesFromThePiecesThatStayed)
{
    // In turn: all within one piece; nothing cut or appended; a cut inside the first piece with
    // the new end in the second; a cut and a long addition in a later piece; and a cut exactly
    // between pieces.
    const struct {
        std::size_t written, kept, appended;
    } shapes[] = {
        {100, 100, 300}, {piece, piece, 0}, {piece + 40, piece - 40, 80}, {3 * piece + 17, 3 * piece + 5, 70000},
        {5 * piece, 2 * piece, 2 * piece},
    };
    for (const auto& shape : shapes) {
        const std::string bytes = randomBytes(shape.written, unsigned(shape.written));
        StreamChecksum written(true);
        for (std::size_t at = 0; at < bytes.size(); at += 1000)
            written.add(bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at));
        std::string after = bytes.substr(0, shape.kept) + randomBytes(shape.appended, 3);
        // The text is 16 bytes long, so it overwrites bytes 20 to 35 and moves nothing after them.
        after.replace(20, 16, "a header's bytes");
        platform::testing::writeText(file, after);
        const platform::Descriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        // The ranges exclude their end: {20, 36} is the header, the other runs from the cut to the
        // new end. With nothing appended, as in the second shape, that one is empty.
        const std::optional<std::uint64_t> made = platform::checksumAfterChanges(
            written, opened.get(), after.size(), {{20, 36}, {shape.kept, after.size()}});
        EXPECT_EQ(made, platform::fileChecksum(file))
            << shape.written << " bytes written, " << shape.kept << " kept, " << shape.appended << " appended";
    }
}

}
