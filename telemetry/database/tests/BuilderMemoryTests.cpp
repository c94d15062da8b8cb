// Tests of the builder's allocation stacks and of allocations, early deallocations and updates.
#include "telemetry/database/tests/support/BuilderFixture.h"

#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::BuilderFixture;

namespace {

// Feeds allocation records straight to the builder and reads the tables back as plain lists.
// Record numbers start at 1 in these tables, which leaves 0 free to mean none.
class Memory : public BuilderFixture {
public:
    void allocate(uint64_t at, uint64_t object, int32_t size = 8, int32_t stackId = 0)
    {
        ObjectAllocationMetricData record;
        record.time = at;
        record.id = object;
        record.size = size;
        record.stackId = stackId;
        record.type = id("Sprite");
        builder->addMemoryMetricData(id(".memory.newObject"), record);
    }

    void deallocate(uint64_t at, uint64_t object)
    {
        DeallocationMetricData record;
        record.time = at;
        record.id = object;
        builder->addMemoryMetricData(id(".memory.deleteObject"), record);
    }

    void update(uint64_t at, uint64_t object, int32_t size)
    {
        UpdateObjectAllocationMetricData record;
        record.time = at;
        record.id = object;
        record.size = size;
        builder->addMemoryMetricData(id(".memory.updateObject"), record);
    }

    // Time and deallocation time of each allocation record.
    std::vector<std::pair<uint64_t, uint64_t>> lifetimes()
    {
        std::vector<std::pair<uint64_t, uint64_t>> result;
        // A deallocation time of 0 in the result stands for an object that is still live.
        for (uint32_t i = 1; i < db.objectAllocationTraces.size(); ++i)
            result.emplace_back(db.objectAllocationTraces.at(i).time, db.objectAllocationTraces.at(i).deallocationTime);
        return result;
    }

    // For each deallocation event, the allocation record it refers to (0 for none).
    std::vector<uint32_t> events()
    {
        std::vector<uint32_t> result;
        for (uint32_t i = 1; i < db.allocationEvents.size(); ++i) {
            // Null while the deallocation has no allocation yet. Otherwise the distance from
            // record 1 gives the number: a pointer to the second record is 1 away and yields 2.
            const AllocationRecord* record = db.allocationEvents.at(i);
            result.push_back(record ? uint32_t(record - &db.objectAllocationTraces.at(1)) + 1 : 0);
        }
        return result;
    }

    std::vector<uint32_t> allocationStack(uint32_t stackId)
    {
        // The index leads to the length of the stack, and the entries follow right behind it.
        const uint32_t index = db.allocationStackIndex.at(stackId);
        const uint32_t length = db.objectAllocationStacks.at(index);
        return std::vector<uint32_t>(&db.objectAllocationStacks.at(index) + 1,
                                     &db.objectAllocationStacks.at(index) + 1 + length);
    }

    using Lifetimes = std::vector<std::pair<uint64_t, uint64_t>>;
};

}

TEST_F(Memory, DeallocationBeforeItsAllocationEndsTheAllocationThatFollows)
{
    deallocate(50, 7);
    // Object 8 is released at 30 but allocated at 45. An object cannot end before it starts, so
    // its end becomes 46, while object 7 keeps its 50.
    deallocate(30, 8);
    EXPECT_EQ(events(), (std::vector<uint32_t>{0, 0}));
    allocate(40, 7);
    allocate(45, 8);
    EXPECT_EQ(lifetimes(), (Lifetimes{{40, 50}, {45, 46}}));
    // The same two events that pointed to nothing now refer to the allocations, without new events
    // being added.
    EXPECT_EQ(events(), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(db.liveObjects.empty());
    EXPECT_TRUE(db.earlyDeallocations.empty());
}

TEST_F(Memory, AllocationOfALiveIdClosesTheOldOneJustBefore)
{
    allocate(10, 1);
    // The id is reused with no deallocation in between, so the first record is closed at 20 - 1 =
    // 19 and gets an event of its own.
    allocate(20, 1);
    deallocate(35, 1);
    EXPECT_EQ(lifetimes(), (Lifetimes{{10, 19}, {20, 35}}));
    EXPECT_EQ(events(), (std::vector<uint32_t>{1, 2}));
}

TEST_F(Memory, UpdateReplacesTheLiveRecordAndKeepsItsType)
{
    allocate(10, 2, 8);
    // An update closes the old record at its own time, 30, and opens a second one from there. It
    // carries no type, so the type comes from the old record.
    update(30, 2, 16);
    // No object 99 is live, so this adds no record.
    update(40, 99, 4);
    EXPECT_EQ(lifetimes(), (Lifetimes{{10, 30}, {30, 0}}));
    EXPECT_EQ(db.objectAllocationTraces.at(2).size, 16);
    EXPECT_EQ(db.objectAllocationTraces.at(2).typeNameId, id("Sprite"));
    EXPECT_EQ(db.liveObjects.at(2), &db.objectAllocationTraces.at(2));
}

TEST_F(Memory, AllocationTimesRunningBackwardsMoveForward)
{
    allocate(100, 1);
    // Time 50 lies before the last allocation at 100, so the record is moved to 101 to keep the
    // table in order.
    allocate(50, 2);
    EXPECT_EQ(lifetimes(), (Lifetimes{{100, 0}, {101, 0}}));
}

TEST_F(Memory, OtherNamesAndRecordClassesAreNotRecorded)
{
    DeallocationMetricData deallocation;
    // Name and record class must agree: here a deallocation comes under the name for allocations,
    // and below an allocation under two names that do not take it.
    builder->addMemoryMetricData(id(".memory.newObject"), deallocation);
    ObjectAllocationMetricData allocation;
    builder->addMemoryMetricData(id(".memory.newAlloc"), allocation);
    builder->addMemoryMetricData(id(".memory.deleteObject"), allocation);
    EXPECT_EQ(db.objectAllocationTraces.size(), 1u);
    EXPECT_EQ(db.allocationEvents.size(), 1u);
}

TEST_F(Memory, StackIdMapStoresResolvedStacksLastEntryFirst)
{
    // The length is given because the literal contains zero bytes. Methods are numbered from 1 in
    // list order: draw is 1 and tick is 2.
    const std::string names("draw\0tick\0", 10);
    builder->addStringList(id(".sampler.methodNameMap"), names.data(), uint32_t(names.size()));
    // Three groups, each a length and its entries: 2 with 1, 2; then 1 with 2; then 3 with 1. The
    // last claims two entries more than the array has, and these are stored as 0. Reversed, it
    // reads 0, 0, draw.
    const std::vector<uint32_t> groups{2, 1, 2, 1, 2, 3, 1};
    builder->addUintArrayValue(id(".memory.stackIdMap"), groups.data(), uint32_t(groups.size()));
    ASSERT_EQ(db.allocationStackIndex.size(), 4u);
    EXPECT_EQ(allocationStack(1), (std::vector<uint32_t>{id("tick"), id("draw")}));
    EXPECT_EQ(allocationStack(2), std::vector<uint32_t>{id("tick")});
    EXPECT_EQ(allocationStack(3), (std::vector<uint32_t>{0, 0, id("draw")}));
}
