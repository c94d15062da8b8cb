// ByteQueueInPlaceTest.cpp: blocks read in place from the byte queue, alone and mixed with copying reads.
#include "telemetry/decoding/ByteQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace telemetry {
namespace {

// The stream's bytes in order; a position's byte repeats only every 251 * 256 bytes.
class Stream {
public:
    // Carries on where the previous call stopped, so successive calls give one unbroken sequence.
    std::vector<uint8_t> next(size_t count)
    {
        std::vector<uint8_t> bytes(count);
        for (uint8_t& byte : bytes) {
            // The added quotient shifts the pattern by one every 251 bytes. Position 0 gives 0
            // while position 256 gives 256 + 1, cut to 1, so data displaced by 256 bytes does not
            // compare equal.
            byte = static_cast<uint8_t>(position_ + position_ / 251);
            ++position_;
        }
        return bytes;
    }

private:
    size_t position_ = 0;
};

TEST(ByteQueueInPlace, BlocksStopAtTheLimitAndAtChunkEnds)
{
    ByteQueue queue;
    // An empty queue answers with a block of count 0, which is also what ends the loop below.
    EXPECT_EQ(queue.front(50000).count, 0u);
    const std::vector<uint8_t> data = Stream().next(230000);
    queue.write(data.data(), data.size());

    std::vector<size_t> counts;
    size_t at = 0;
    for (ByteQueue::Block block = queue.front(70000); block.count != 0; block = queue.front(70000)) {
        ASSERT_TRUE(std::equal(block.bytes, block.bytes + block.count, data.begin() + static_cast<ptrdiff_t>(at)));
        counts.push_back(block.count);
        EXPECT_EQ(queue.size(), data.size() - at) << "a block stays queued until it is consumed";
        queue.consume(block.count);
        at += block.count;
    }
    // The 230000 bytes lie in chunks of 100000, 100000 and 30000. A limit of 70000 splits each
    // full chunk into 70000 and 30000, because a block does not run on into the next chunk; the
    // last chunk fits under the limit whole.
    EXPECT_EQ(counts, (std::vector<size_t>{70000, 30000, 70000, 30000, 30000}));
    EXPECT_EQ(queue.size(), 0u);
}

// Writes land between taking a block and consuming it; the block must not change, and copying
// reads mixed in must see the same order.
TEST(ByteQueueInPlace, WritesLeaveTheBlockAloneAndNoByteIsLostOrRepeated)
{
    ByteQueue queue;
    std::deque<uint8_t> expected;
    // The fixed seed repeats the same sequence of steps on every run with the same library.
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> sizes(1, 150000);
    Stream stream;
    std::vector<uint8_t> copy;
    const auto write = [&] {
        const std::vector<uint8_t> data = stream.next(sizes(random));
        queue.write(data.data(), data.size());
        expected.insert(expected.end(), data.begin(), data.end());
    };
    for (int step = 0; step < 400; ++step) {
        switch (random() % 3) {
        case 0:
            write();
            break;
        case 1: {
            const size_t limit = sizes(random);
            const ByteQueue::Block block = queue.front(limit);
            ASSERT_LE(block.count, std::min({limit, expected.size(), ByteQueue::kChunkSize}));
            // A count of 0 must mean an empty queue and nothing else, or a reader would stop with
            // bytes still waiting.
            ASSERT_EQ(block.count == 0, expected.empty());
            const std::vector<uint8_t> before(block.bytes, block.bytes + block.count);
            // Two writes of up to 150000 bytes each can fill the current chunk and add further
            // ones while the block is still held.
            write();
            write();
            ASSERT_TRUE(std::equal(before.begin(), before.end(), expected.begin())) << "step " << step;
            // Compares through the block's own pointer, so memory that was moved or overwritten by
            // the writes shows up here.
            ASSERT_TRUE(std::equal(before.begin(), before.end(), block.bytes)) << "step " << step;
            // Half of the time only a third is consumed, which is 0 for blocks of one or two
            // bytes; the rest must be offered again.
            const size_t used = random() % 2 ? block.count : block.count / 3;
            queue.consume(used);
            expected.erase(expected.begin(), expected.begin() + static_cast<ptrdiff_t>(used));
            break;
        }
        default: {
            // Unlike a block, a copying read has to cross chunk ends to fill the whole size asked
            // for.
            copy.assign(sizes(random), 0);
            const size_t got = queue.read(copy.data(), copy.size());
            ASSERT_EQ(got, std::min(copy.size(), expected.size()));
            ASSERT_TRUE(std::equal(copy.begin(), copy.begin() + static_cast<ptrdiff_t>(got), expected.begin()));
            expected.erase(expected.begin(), expected.begin() + static_cast<ptrdiff_t>(got));
        }
        }
        ASSERT_EQ(queue.size(), expected.size()) << "step " << step;
    }
}

}
}
