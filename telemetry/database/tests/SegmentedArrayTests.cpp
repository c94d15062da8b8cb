// Tests of the block-wise stores: sentinel, block boundaries, reserve limits, copies and large stores.
#include "telemetry/database/GrowableArray.h"
#include "telemetry/database/SegmentedArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

using telemetry::GrowableArray;
using telemetry::SegmentedArray;
using telemetry::UnparsableTelemetryData;

using SmallArray = SegmentedArray<uint32_t, 3>;

// A block here holds 8 elements, so indexes 0 to 7, 8 to 15 and 16 to 23 each share one. The
// sentinel takes index 0, which is why the first appended element lands at 1.
TEST(SegmentedArray, ResetLeavesAnAllOnesSentinelAndAppendsFromOne)
{
    SmallArray array;
    array.reset();
    EXPECT_EQ(array.size(), 1u);
    EXPECT_EQ(array.at(0), 0xFFFFFFFFu);
    // The reference is held across 18 further appends and its address compared at the end: growth
    // must add blocks and leave existing ones where they are, since callers may keep references to
    // elements.
    uint32_t& first = array.append();
    first = 7;
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(array.at(1), 7u);
    for (uint32_t i = 2; i < 20; ++i)
        array.append() = i;
    // Size is 20 by now: two full blocks of 8 and a third holding indexes 16 to 19.
    EXPECT_EQ(array.blockCount(), 3u);
    EXPECT_EQ(&array.at(1), &first);
    for (uint32_t i = 2; i < 20; ++i)
        EXPECT_EQ(array.at(i), i);
}

// Until its first element a store holds only the shared sentinel; copies, borrows and a first reserve see the
// same store as one whose first block was made up front.
TEST(SegmentedArray, AResetStoreMakesItsFirstBlockOnlyForItsFirstElement)
{
    SmallArray untouched;
    untouched.reset();
    SmallArray copy(untouched);
    const SmallArray borrowed = untouched.borrow();
    // The first append gives the copy a block of its own, which has to carry the all-ones value at
    // index 0 again. The source and its borrow must go on reading the shared sentinel, with their
    // size still 1.
    copy.append() = 5;
    EXPECT_EQ(untouched.size(), 1u);
    EXPECT_EQ(untouched.at(0), 0xFFFFFFFFu);
    EXPECT_EQ(borrowed.at(0), 0xFFFFFFFFu);
    EXPECT_EQ(copy.at(0), 0xFFFFFFFFu);
    EXPECT_EQ(copy.at(1), 5u);
    EXPECT_EQ(untouched.blockCount(), 1u) << "the sentinel's block counts as the store's first";

    SmallArray reserved;
    reserved.reset();
    // Index 0 is taken, so only 7 slots of the first block are free and a full block of 8 has to
    // start at index 8. Slots 1 to 7 are skipped and read as zero.
    EXPECT_EQ(reserved.reserve(SmallArray::blockSize), SmallArray::blockSize);
    EXPECT_EQ(reserved.at(0), 0xFFFFFFFFu);
    EXPECT_EQ(reserved.at(1), 0u);
    SmallArray small;
    small.reset();
    // Three elements fit behind the sentinel, so they start at 1 and the size becomes 1 + 3 = 4.
    EXPECT_EQ(small.reserve(3), 1u);
    EXPECT_EQ(small.size(), 4u);
}

TEST(SegmentedArray, ReserveKeepsAnEntryInsideOneBlock)
{
    SmallArray array;
    array.reset();
    for (int i = 0; i < 4; ++i)
        array.append();
    // Three slots are left in the first block: five elements go to the next block's slot 0.
    EXPECT_EQ(array.reserve(5), 8u);
    // The size counts the skipped slots 5 to 7 as well: 8 + 5 = 13.
    EXPECT_EQ(array.size(), 13u);
    EXPECT_EQ(array.at(5), 0u);
    array.at(7) = 70;
    const SmallArray copy(array);
    EXPECT_EQ(copy.at(6), 0u) << "a copy keeps the slots a reserve left behind";
    EXPECT_EQ(copy.at(7), 70u);
    // An exact fit is no overflow: 13 + 3 = 16 ends right on the block boundary. The next reserve
    // then gets the whole block from 16 to 23.
    EXPECT_EQ(array.reserve(3), 13u);
    EXPECT_EQ(array.reserve(SmallArray::blockSize), 16u);
    EXPECT_EQ(array.size(), 24u);
}

TEST(SegmentedArray, ReserveLargerThanABlockRaises)
{
    SmallArray array;
    array.reset();
    EXPECT_THROW(array.reserve(SmallArray::blockSize + 1), UnparsableTelemetryData);
    // Added to the current size of 1, this count would wrap to 0 in 32 bits, so a limit check on
    // the sum alone would let it through.
    EXPECT_THROW(array.reserve(0xFFFFFFFFu), UnparsableTelemetryData);
    // A refused reserve leaves the store as it was, with the sentinel alone in it.
    EXPECT_EQ(array.size(), 1u);
    EXPECT_EQ(array.blockCount(), 1u);
}

TEST(SegmentedArray, CopiesOwnTheirBlocksUnlessBorrowed)
{
    // Held by pointer so that the original can be destroyed before its copies go out of scope.
    auto original = std::make_unique<SmallArray>();
    original->reset();
    for (uint32_t i = 1; i < 12; ++i)
        original->append() = i * 10;

    SmallArray deep(*original);
    deep.at(3) = 99;
    EXPECT_EQ(original->at(3), 30u);

    SmallArray shallow = original->borrow();
    EXPECT_TRUE(shallow.isBorrowed());
    EXPECT_EQ(shallow.size(), original->size());
    EXPECT_EQ(&shallow.at(11), &original->at(11));
    // Clearing a borrow drops only its view. The blocks belong to the original, whose last element
    // must still read 11 * 10 = 110.
    shallow.clear();
    EXPECT_EQ(original->at(11), 110u);
    SmallArray second = original->borrow();
    {
        // The same rule for the destructor: a borrow that goes out of scope must not free blocks
        // that the original and another borrow still use.
        SmallArray dropped = original->borrow();
    }
    EXPECT_EQ(second.at(5), 50u);
    // From here only the deep copy is read, as it has its own blocks. The borrow named second
    // outlives the owner, so its destructor must not touch the blocks either.
    original.reset();
    EXPECT_EQ(deep.at(11), 110u);
}

// Blocks of 1.5 MiB: the first come from the heap, later ones from regions they do not divide evenly.
TEST(SegmentedArray, LargeStoresKeepEveryElementAndStartBlocksZeroed)
{
    struct Triple {
        uint64_t a, b, c;
    };
    using LargeArray = SegmentedArray<Triple, 16>;
    LargeArray array;
    // The second round fills the store again after a clear, so blocks may come from memory that
    // already held elements.
    for (int round = 0; round < 2; ++round) {
        array.clear();
        constexpr uint32_t count = 9 * LargeArray::blockSize + 5;
        for (uint32_t i = 0; i < count; ++i) {
            Triple& slot = array.append();
            // The OR is zero only if all three fields are. Field b was written as ~i, which is
            // nonzero for every index used, so an element left over from round 0 would show here.
            ASSERT_EQ(slot.a | slot.b | slot.c, 0u) << "element " << i;
            slot = {i, ~uint64_t(i), uint64_t(round)};
        }
        // The store is moved out, copied from its new place and moved back, so that array is
        // usable again for the next round.
        LargeArray moved(std::move(array));
        const LargeArray copy(moved);
        array = std::move(moved);
        // An odd step against a power-of-two block size makes the samples fall at changing offsets
        // within the blocks.
        for (uint32_t i = 0; i < count; i += 977) {
            EXPECT_EQ(array.at(i).a, i);
            EXPECT_EQ(copy.at(i).b, ~uint64_t(i));
        }
        EXPECT_EQ(copy.at(count - 1).c, uint64_t(round));
        // Nine full blocks and the five elements of a tenth.
        EXPECT_EQ(array.blockCount(), 10u);
    }
}

// First blocks of 2, 2, 4, 8 and 16 elements, then blocks of 32.
using GrowingArray = SegmentedArray<uint32_t, 5, 1>;

TEST(SegmentedArray, SmallFirstBlocksKeepEveryIndexAndAddressAcrossTheirBounds)
{
    GrowingArray array;
    array.reset();
    // Index 0 is the sentinel, whose address is not recorded; the null entry keeps addresses[i] in
    // step with element i.
    std::vector<uint32_t*> addresses{nullptr};
    for (uint32_t i = 1; i < 200; ++i) {
        uint32_t& element = array.append();
        ASSERT_EQ(element, 0u) << i;
        element = i * 3;
        addresses.push_back(&element);
    }
    EXPECT_EQ(array.at(0), 0xFFFFFFFFu);
    for (uint32_t i = 1; i < 200; ++i) {
        ASSERT_EQ(&array.at(i), addresses[i]) << i;
        ASSERT_EQ(array.at(i), i * 3) << i;
    }
    EXPECT_EQ(array.size(), 200u);
    // Indexes 0 to 31 lie in the five small blocks, counted as one. The other 168 elements need
    // six blocks of 32, the last with 8 in use.
    EXPECT_EQ(array.blockCount(), 7u) << "the first blocks count as one of 32, as the six blocks after them";

    const GrowingArray copy(array);
    const GrowingArray borrowed = array.borrow();
    // These are first and last indexes of blocks, where a wrong block or offset would show: 2 and
    // 3, 4 and 7, 8 and 15, 16 and 31, 32 and 63, then 64 and the last element.
    for (const uint32_t i : {1u, 2u, 3u, 4u, 7u, 8u, 15u, 16u, 31u, 32u, 63u, 64u, 199u}) {
        EXPECT_EQ(copy.at(i), i * 3) << i;
        EXPECT_EQ(&borrowed.at(i), addresses[i]) << i;
    }
}

// An entry that no small block holds skips them, their slots zeroed and counted, up to the first that does.
TEST(SegmentedArray, ReserveSkipsFirstBlocksTooSmallForTheEntry)
{
    // The sentinel adds one to the appended count. With {3, 5, 8} the size is 4 and block 4 to 7
    // is empty but holds only 4, so five elements go to 8. With {0, 17, 32} no small block is
    // large enough. With {40, 32, 64} the size is 41, and the rest of block 32 to 63 is too short.
    const struct {
        uint32_t appended;
        uint32_t reserved;
        uint32_t index;
    } cases[] = {
        {0, 2, 2}, {0, 3, 4}, {1, 2, 2}, {3, 4, 4}, {3, 5, 8}, {0, 16, 16}, {0, 17, 32}, {20, 32, 32}, {40, 32, 64},
    };
    for (const auto& c : cases) {
        GrowingArray array;
        array.reset();
        for (uint32_t i = 0; i < c.appended; ++i)
            array.append() = 9;
        // Everything from the old size on is checked, so the range covers both the skipped slots
        // and the reserved ones.
        const uint32_t before = array.size();
        EXPECT_EQ(array.reserve(c.reserved), c.index) << c.appended << " then " << c.reserved;
        EXPECT_EQ(array.size(), c.index + c.reserved);
        for (uint32_t i = before; i < array.size(); ++i)
            ASSERT_EQ(array.at(i), 0u) << c.appended << " then " << c.reserved << ": element " << i;
        const GrowingArray copy(array);
        EXPECT_EQ(copy.at(array.size() - 1), 0u);
    }
}

TEST(GrowableArray, GrowsByDoublingFromTheGrowthStep)
{
    GrowableArray<uint32_t> array(0, 2000);
    EXPECT_EQ(array.allocated(), 0u);
    // Index 5000 needs 5001 slots, which three growth steps of 2000 cover.
    array.ensureIndex(5000);
    EXPECT_EQ(array.allocated(), 6000u);
    EXPECT_EQ(array.size(), 5001u);
    array[17] = 4;
    // Index 6000 is one past the capacity. Doubling gives 12000, where the next multiple of the
    // step would have been 8000; the value at 17 must survive the move.
    array.ensureIndex(6000);
    EXPECT_EQ(array.allocated(), 12000u);
    EXPECT_EQ(array[17], 4u);
    // Memory use follows the allocated slots, not the size: 12000 * 4 bytes.
    EXPECT_EQ(array.memoryUse(), 48000u);
}

TEST(GrowableArray, NewAndClearedSlotsTakeTheFillByte)
{
    GrowableArray<uint16_t> array(0xAB, 4);
    // Reading past the end grows the array. The fill works per byte, so a two-byte element reads
    // 0xABAB.
    EXPECT_EQ(array[9], 0xABABu);
    array[9] = 1;
    array.clear();
    EXPECT_EQ(array.size(), 0u);
    // Clearing keeps the allocation of 12 slots, yet the 1 written to slot 9 must not reappear
    // when the slot is used again.
    EXPECT_EQ(array.allocated(), 12u);
    EXPECT_EQ(array[9], 0xABABu);
}

TEST(GrowableArray, CapacityNeverWrapsBelowTheIndex)
{
    GrowableArray<uint8_t> array(0, 2000);
    array.ensureIndex(3000);
    // This index needs 2^32 slots, a count that wraps to 0 in 32 bits. The call has to raise
    // before the size changes.
    EXPECT_THROW(array.ensureIndex(0xFFFFFFFFu), std::length_error);
    EXPECT_EQ(array.size(), 3001u);
}
