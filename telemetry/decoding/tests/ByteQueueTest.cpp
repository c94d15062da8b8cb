// ByteQueueTest.cpp: order, partial reads, chunk boundaries and recycling of the byte queue.
#include "telemetry/decoding/ByteQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace telemetry {
namespace {

// Checks that the queue gives back the bytes written, in order and once, whatever the sizes of the
// writes and reads. The data comes from a numbered pattern in which index 256 gives 1 and index 0
// gives 0, so bytes from the wrong place are noticed. Tests with fixed sizes cover exact, short
// and empty reads and a full chunk; the random one compares each step with a plain deque used as
// the model.
std::vector<uint8_t> numbered(size_t count, size_t first = 0)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((first + i) * 131 + (first + i) / 251);
    return bytes;
}

TEST(ByteQueue, ReadsBackInOrderInPieces)
{
    ByteQueue queue;
    // More than one chunk in a single write, and exactly five pieces of 50000, so the sixth read
    // below finds nothing.
    const std::vector<uint8_t> data = numbered(250000);
    queue.write(data.data(), data.size());
    EXPECT_EQ(queue.size(), 250000u);

    std::vector<uint8_t> piece(50000);
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_EQ(queue.read(piece.data(), piece.size()), 50000u);
        EXPECT_TRUE(std::equal(piece.begin(), piece.end(), data.begin() + i * 50000)) << "piece " << i;
    }
    EXPECT_EQ(queue.read(piece.data(), piece.size()), 0u);
    EXPECT_EQ(queue.size(), 0u);
}

TEST(ByteQueue, ShortAndEmptyReads)
{
    ByteQueue queue;
    std::vector<uint8_t> out(50000, 0xee);
    EXPECT_EQ(queue.read(out.data(), out.size()), 0u);

    const std::vector<uint8_t> data = numbered(30000);
    queue.write(data.data(), data.size());
    // Asking for zero bytes must not take any, even with data waiting.
    EXPECT_EQ(queue.read(out.data(), 0), 0u);
    EXPECT_EQ(queue.size(), 30000u);
    // The request is larger than the content: the read returns the 30000 bytes there are instead
    // of failing.
    EXPECT_EQ(queue.read(out.data(), out.size()), 30000u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
}

TEST(ByteQueue, WriteEndingOnAChunkBoundary)
{
    ByteQueue queue;
    // Fills one chunk to its last byte and then drains it, so the next write finds no room left in
    // that chunk.
    const std::vector<uint8_t> first = numbered(ByteQueue::kChunkSize);
    queue.write(first.data(), first.size());
    std::vector<uint8_t> out(ByteQueue::kChunkSize);
    ASSERT_EQ(queue.read(out.data(), out.size()), ByteQueue::kChunkSize);
    EXPECT_EQ(out, first);
    EXPECT_EQ(queue.size(), 0u);

    // Starting at 7 makes the first byte 7 * 131 = 917, cut to 149, where the first data began
    // with 0. Stale bytes left in the chunk or in out would therefore not match.
    const std::vector<uint8_t> second = numbered(1000, 7);
    queue.write(second.data(), second.size());
    EXPECT_EQ(queue.size(), 1000u);
    ASSERT_EQ(queue.read(out.data(), out.size()), 1000u);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), out.begin()));
}

TEST(ByteQueue, InterleavedRandomWritesAndReadsKeepEveryByteOnce)
{
    ByteQueue queue;
    std::deque<uint8_t> expected;
    std::mt19937 random(42);
    // The sizes range from a small part of a chunk to more than a whole one.
    std::uniform_int_distribution<size_t> sizes(500, 100498);
    size_t written = 0;
    std::vector<uint8_t> out;
    for (int step = 0; step < 300; ++step) {
        const size_t n = sizes(random);
        if (random() % 2 == 0) {
            // The pattern continues from the total written so far, so a lost or repeated stretch
            // shifts everything after it.
            const std::vector<uint8_t> data = numbered(n, written);
            queue.write(data.data(), n);
            expected.insert(expected.end(), data.begin(), data.end());
            written += n;
        } else {
            out.assign(n, 0);
            const size_t got = queue.read(out.data(), n);
            // A read gives all it was asked for or all there is, whichever is less.
            ASSERT_EQ(got, std::min(n, expected.size()));
            ASSERT_TRUE(std::equal(out.begin(), out.begin() + got, expected.begin())) << "step " << step;
            expected.erase(expected.begin(), expected.begin() + got);
        }
        ASSERT_EQ(queue.size(), expected.size()) << "step " << step;
    }
}

}
}
