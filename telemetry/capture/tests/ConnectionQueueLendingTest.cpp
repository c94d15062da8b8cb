// Blocks of a connection's queue lent in place to the processing side.
#include "telemetry/capture/ConnectionQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace telemetry {
namespace {

std::vector<std::uint8_t> drain(ConnectionQueue& queue, std::size_t limit, std::vector<std::size_t>* counts = nullptr)
{
    std::vector<std::uint8_t> out;
    while (const ConnectionQueue::LentBlock block = queue.lend(limit)) {
        if (counts)
            counts->push_back(block.size());
        out.insert(out.end(), block.bytes(), block.bytes() + block.size());
    }
    return out;
}

TEST(ConnectionQueueLending, LentBytesLeaveTheCountAndComeBackDropped)
{
    ConnectionQueue queue;
    std::vector<std::uint8_t> bytes(120000);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    ASSERT_TRUE(queue.append(bytes.data(), 3, bytes.data() + 3, bytes.size() - 3));
    {
        const ConnectionQueue::LentBlock block = queue.lend(50000);
        EXPECT_EQ(block.size(), 50000u);
        EXPECT_EQ(queue.size(), 70000u) << "a lent block is no longer waiting";
    }
    EXPECT_EQ(queue.size(), 70000u);
    queue.finish();

    std::vector<std::size_t> counts;
    const std::vector<std::uint8_t> rest = drain(queue, 50000, &counts);
    EXPECT_EQ(counts, (std::vector<std::size_t>{50000, 20000}));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), bytes.begin() + 50000));
    EXPECT_EQ(rest.size(), 70000u);
    EXPECT_FALSE(queue.lend(50000)) << "finished and handed out";
}

// A close from another thread while a block is lent must leave the block's memory alone until it
// comes back (the sanitizers see a use after free otherwise).
TEST(ConnectionQueueLending, CloseWhileLentKeepsTheBlockReadable)
{
    ConnectionQueue queue;
    std::vector<std::uint8_t> bytes(250000);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
    queue.append(bytes.data(), bytes.size());
    {
        ConnectionQueue::LentBlock block = queue.lend(50000);
        ASSERT_EQ(block.size(), 50000u);
        std::thread([&] { queue.close(); }).join();
        EXPECT_TRUE(queue.isClosed());
        EXPECT_EQ(queue.size(), 0u);
        EXPECT_FALSE(queue.append(bytes.data(), 1));
        EXPECT_TRUE(std::equal(block.bytes(), block.bytes() + block.size(), bytes.begin()));

        ConnectionQueue::LentBlock moved = std::move(block);
        EXPECT_FALSE(block);
        EXPECT_TRUE(std::equal(moved.bytes(), moved.bytes() + moved.size(), bytes.begin()));
    }
    EXPECT_FALSE(queue.lend(50000));
    std::uint8_t piece[4];
    EXPECT_EQ(queue.take(piece, 4), 0u);
}

// The reader appends (in two parts, as after a held signature) while each block is lent; a lent
// block must read the same after the reader has had time to append behind it.
TEST(ConnectionQueueLending, ProcessingSideSeesEveryByteOnceWhileTheReaderAppends)
{
    ConnectionQueue queue;
    std::vector<std::uint8_t> sent(3000000);
    std::mt19937 random(11);
    for (std::uint8_t& byte : sent)
        byte = static_cast<std::uint8_t>(random());
    std::thread reader([&] {
        std::uniform_int_distribution<std::size_t> size(1, 40000);
        for (std::size_t at = 0; at < sent.size();) {
            const std::size_t first = std::min(size(random), sent.size() - at);
            const std::size_t second = std::min(size(random), sent.size() - at - first);
            queue.append(sent.data() + at, first, sent.data() + at + first, second);
            at += first + second;
        }
        queue.finish();
    });
    std::vector<std::uint8_t> received;
    std::size_t largest = 0;
    while (const ConnectionQueue::LentBlock block = queue.lend(50000)) {
        const std::vector<std::uint8_t> first(block.bytes(), block.bytes() + block.size());
        std::this_thread::yield();
        ASSERT_TRUE(std::equal(first.begin(), first.end(), block.bytes()));
        received.insert(received.end(), first.begin(), first.end());
        largest = std::max(largest, block.size());
    }
    reader.join();
    EXPECT_EQ(received, sent);
    EXPECT_LE(largest, 50000u);
}

// A close while the processing side waits for bytes wakes it with nothing lent.
TEST(ConnectionQueueLending, CloseWakesAWaitingLend)
{
    ConnectionQueue queue;
    std::thread closer([&] { queue.close(); });
    EXPECT_FALSE(queue.lend(50000));
    closer.join();
}

}
}
