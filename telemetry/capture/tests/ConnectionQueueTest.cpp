// The byte hand-over between a connection's reader and its data-processing thread.
#include "telemetry/capture/ConnectionQueue.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace telemetry {
namespace {

// One end of the queue takes in bytes with append, the other hands them out with take, in pieces
// no larger than the caller's buffer; a take of zero ends a reading loop. The first two cases run
// on a single thread, so finish or close must come before the take that finds nothing left, or it
// would wait. The last case runs a reader thread against a taker and compares the bytes once both
// are done.
TEST(ConnectionQueue, BytesStillQueuedWhenTheReaderFinishesAreHandedOut)
{
    ConnectionQueue queue;
    std::vector<std::uint8_t> bytes(120000);
    // The values wrap at 256. A piece of 50000 bytes is no multiple of that (remainder 80), so
    // pieces handed out in the wrong order would show.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    ASSERT_TRUE(queue.append(bytes.data(), 3, bytes.data() + 3, bytes.size() - 3));
    queue.finish();
    EXPECT_FALSE(queue.append(bytes.data(), 1)) << "nothing is taken after the end";
    EXPECT_EQ(queue.size(), 120000u);

    std::vector<std::uint8_t> piece(50000);
    std::vector<std::size_t> pieces;
    std::vector<std::uint8_t> out;
    // 120000 bytes leave as 50000, 50000 and 20000; the fourth take returns zero because the queue
    // is finished.
    while (const std::size_t count = queue.take(piece.data(), piece.size())) {
        pieces.push_back(count);
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count));
    }
    EXPECT_EQ(pieces, (std::vector<std::size_t>{50000, 50000, 20000}));
    EXPECT_EQ(out, bytes);
}

TEST(ConnectionQueue, ClosingDropsTheRestAndRefusesMore)
{
    ConnectionQueue queue;
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    queue.append(bytes, 4);
    queue.close();
    EXPECT_TRUE(queue.isClosed());
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_FALSE(queue.append(bytes, 4));
    std::uint8_t piece[4];
    // Zero comes back at once instead of a wait for bytes that can no longer arrive.
    EXPECT_EQ(queue.take(piece, 4), 0u);
}

TEST(ConnectionQueue, TakerWaitsForTheReaderAndLosesNothing)
{
    ConnectionQueue queue;
    // Written by the reader thread alone and compared after the join, so it needs no lock.
    std::vector<std::uint8_t> sent;
    std::thread reader([&] {
        std::mt19937 random(5);
        // Blocks can be larger than the 50000-byte piece, so one block may be spread over several
        // takes.
        std::uniform_int_distribution<std::size_t> size(1, 70000);
        std::vector<std::uint8_t> block;
        for (int i = 0; i < 60; ++i) {
            block.resize(size(random));
            for (std::uint8_t& byte : block)
                byte = static_cast<std::uint8_t>(random());
            sent.insert(sent.end(), block.begin(), block.end());
            queue.append(block.data(), block.size());
        }
        queue.finish();
    });
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> piece(50000);
    while (const std::size_t count = queue.take(piece.data(), piece.size()))
        received.insert(received.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count));
    reader.join();
    EXPECT_EQ(received, sent);
}

}
}
