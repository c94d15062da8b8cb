// ReferenceTableTest.cpp: a writer's reference numbering and a reader's store with mark and rollback.
#include "telemetry/decoding/NoltObjectStore.h"
#include "telemetry/decoding/NoltTypedArray.h"
#include "telemetry/decoding/ReferenceTable.h"

#include <gtest/gtest.h>

#include <string>

namespace NativeNolt {
namespace {

// Checks both directions of sending repeated values by index: a table that gives strings, objects
// and traits running numbers, and a store that turns such numbers back into values. Both hold
// counted references on the objects they keep, which the tests watch through refCount. Rolling the
// store back drops the strings and objects appended since the mark and their references.
TEST(ReferenceTableTest, NumbersEachKindOnItsOwnAndRestartsAfterAClear)
{
    ReferenceTable table;
    EXPECT_EQ(table.findString("a"), -1);
    table.addString("a");
    // The skipped entry uses up index 1 without a text to find it by, so "b" gets 2.
    table.skipString();
    table.addString("b");
    EXPECT_EQ(table.findString("a"), 0);
    EXPECT_EQ(table.findString("b"), 2);
    table.putString("a", 9);
    EXPECT_EQ(table.findString("a"), 9);
    table.clearStrings();
    EXPECT_EQ(table.findString("b"), -1);
    table.addString("b");
    EXPECT_EQ(table.findString("b"), 0);

    int traits = 0;
    table.addTraits(reinterpret_cast<const NativeClassInfo*>(&traits));
    EXPECT_EQ(table.findTraits(reinterpret_cast<const NativeClassInfo*>(&traits)), 0);
}

TEST(ReferenceTableTest, GrowsItsBucketsBeforeTheyWouldHoldMoreThanOneEntryEach)
{
    ReferenceTable table;
    for (int i = 0; i < 128; ++i)
        table.addString("s" + std::to_string(i));
    // 128 entries fill 128 buckets exactly; one more doubles the buckets, and the indices given
    // out before must survive the move.
    EXPECT_EQ(table.stringBucketCount(), 128u);
    table.addString("one more");
    EXPECT_EQ(table.stringBucketCount(), 256u);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(table.findString("s" + std::to_string(i)), i);
}

TEST(ReferenceTableTest, HoldsAReferenceOnEveryObjectUntilCleared)
{
    auto object = makeRC<NoltTypedArray<double>>(1, false);
    {
        ReferenceTable table;
        table.addObject(object.get());
        table.putObject(object.get(), 5);
        // One reference belongs to the local variable and one to the table: putObject changed the
        // index from 0 to 5 without taking another.
        EXPECT_EQ(object->refCount(), 2);
        EXPECT_EQ(table.findObject(object.get()), 5);
        table.clearObjects();
        EXPECT_EQ(object->refCount(), 1);
        table.addObject(object.get());
        EXPECT_EQ(table.findObject(object.get()), 0);
    }
    EXPECT_EQ(object->refCount(), 1);
}

TEST(NoltObjectStoreTest, RollsBackToTheMark)
{
    auto kept = makeRC<NoltTypedArray<double>>(1, false);
    auto dropped = makeRC<NoltTypedArray<double>>(1, false);
    NoltObjectStore store;
    store.appendString("kept");
    store.appendObject(kept.get());
    store.mark();
    store.appendString("dropped");
    store.appendObject(dropped.get());
    EXPECT_EQ(dropped->refCount(), 2);
    store.rollback();
    EXPECT_EQ(dropped->refCount(), 1);
    EXPECT_EQ(store.object(1), nullptr);
    EXPECT_EQ(store.string(1), nullptr);
    EXPECT_EQ(*store.string(0), "kept");
    EXPECT_EQ(store.object(0), kept.get());
    store.clearObjects();
    EXPECT_EQ(kept->refCount(), 1);
    EXPECT_EQ(*store.string(0), "kept");
}

}
}
