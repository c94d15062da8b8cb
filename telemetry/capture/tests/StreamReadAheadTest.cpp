// Reading a stream ahead on a thread of its own: every byte in order, short and failing streams, leaving early.
#include "telemetry/capture/StreamReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace telemetry {
namespace {

// Drives StreamReadAhead over in-memory strings and over an endless buffer that can throw, taking
// pieces with next() until an empty one marks the end. patterned() makes position visible in the
// bytes: 131 and 251 share no factor, so the values 0, 131, 11 and so on repeat only after 251
// bytes, and a lost or swapped piece changes the result. EndlessBuffer stands in where the end
// must not come or a read must fail.
std::string patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t at = 0; at < size; ++at)
        bytes[at] = static_cast<char>(at * 131 % 251);
    return bytes;
}

// A stream of endless bytes that fails once `failAt` bytes were read, when `failAt` is set.
class EndlessBuffer : public std::streambuf {
public:
    explicit EndlessBuffer(std::size_t failAt = SIZE_MAX) : failAt_(failAt) {}

protected:
    int_type underflow() override
    {
        // The check comes before a chunk is given: with failAt 150, three chunks of 50 go out and
        // the fourth call throws.
        if (given_ >= failAt_)
            throw std::runtime_error("the disk went away");
        given_ += sizeof(chunk_);
        setg(chunk_, chunk_, chunk_ + sizeof(chunk_));
        return traits_type::to_int_type(chunk_[0]);
    }

private:
    char chunk_[50] = {};
    std::size_t given_ = 0;
    std::size_t failAt_;
};

TEST(StreamReadAhead, EveryPieceArrivesWholeAndInOrder)
{
    struct Case {
        std::size_t size, piece, depth;
    };
    for (const Case& c : {Case{10007, 100, 2}, Case{4096, 4096, 8}, Case{0, 64, 4}, Case{65, 64, 3}, Case{300, 1, 5}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes in pieces of " + std::to_string(c.piece));
        const std::string bytes = patterned(c.size);
        // The stream holds more than c.size bytes, so reading beyond the size would show up in
        // out.
        std::istringstream in(bytes + "past the size");
        StreamReadAhead reading(in, c.size, c.piece, c.depth);
        std::string out;
        for (std::string_view piece = reading.next(); !piece.empty(); piece = reading.next()) {
            // Measured before the piece is appended: 10007 bytes in pieces of 100 end with
            // min(100, 10007 - 10000) = 7.
            EXPECT_EQ(piece.size(), std::min(c.piece, c.size - out.size()));
            out += piece;
        }
        EXPECT_EQ(out, bytes);
        EXPECT_TRUE(reading.next().empty()) << "the end is told again";
    }
}

TEST(StreamReadAhead, AStreamEndingEarlyGivesAShortPieceThenNothing)
{
    std::istringstream in(patterned(250));
    StreamReadAhead reading(in, 400, 100, 2);
    std::vector<std::size_t> lengths;
    for (std::string_view piece = reading.next(); !piece.empty(); piece = reading.next())
        lengths.push_back(piece.size());
    EXPECT_EQ(lengths, (std::vector<std::size_t>{100, 100, 50}));
}

TEST(StreamReadAhead, AFailedReadReachesTheTakerAfterThePiecesBeforeIt)
{
    EndlessBuffer source(150);
    std::istream in(&source);
    // An istream's read functions catch what the buffer throws and set badbit; they rethrow it
    // only when badbit is in this mask, and the test expects the original runtime_error.
    in.exceptions(std::ios::badbit);
    StreamReadAhead reading(in, 1000, 100, 4);
    EXPECT_EQ(reading.next().size(), 100u);
    EXPECT_THROW(reading.next(), std::runtime_error);
}

TEST(StreamReadAhead, LeavingEarlyStopsTheReaderWhetherItWaitsOrNot)
{
    for (const std::size_t taken : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        EndlessBuffer source;
        std::istream in(&source);
        // Declared last, so it is destroyed first, while the stream and buffer it reads still
        // exist. The size is out of reach, so the loop moves on only once the destructor has
        // stopped the reader.
        StreamReadAhead reading(in, UINT64_MAX, 64, 2);
        for (std::size_t piece = 0; piece < taken; ++piece)
            EXPECT_EQ(reading.next().size(), 64u);
    }
}

}
}
