// RCObjTest.cpp: reference counts, cycle groups and typed vectors.
#include "telemetry/decoding/NoltTypedArray.h"
#include "telemetry/decoding/RCObj.h"

#include <gtest/gtest.h>

using namespace NativeNolt;

namespace {

// Checks that counted objects are destroyed with their last outside reference, alone or as a cycle
// that shares one group count, and that typed arrays tolerate indices out of range. Each tracked
// object reports its destruction through a counter owned by the test, which must therefore outlive
// it.
struct Tracked : RCObj {
    explicit Tracked(int* counter) : destroyed(counter) {}
    ~Tracked() override
    {
        ++*destroyed;
        dropReferences();
    }
    void dropReferences() override { partner.reset(); }
    int* destroyed;
    RCRef<Tracked> partner;
};

TEST(RCObjTest, ReleasingTheLastReferenceOutsideAGroupDestroys)
{
    int destroyed = 0;
    auto* object = new Tracked(&destroyed);
    EXPECT_EQ(object->refCount(), 0);
    object->addRef();
    object->addRef();
    object->release();
    EXPECT_EQ(destroyed, 0);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(RCObjTest, AGroupLivesUntilItsSharedCountEnds)
{
    int destroyed = 0;
    auto* a = new Tracked(&destroyed);
    auto* b = new Tracked(&destroyed);
    auto* group = new RCObjGroup;
    group->addMember(a);
    group->addMember(b);
    a->partner = RCRef<Tracked>(b);
    b->partner = RCRef<Tracked>(a);
    // Setting the count to zero here leaves out the two partner references made above, so the two
    // addRef calls alone bring it to 2.
    group->setCount(0);
    a->addRef();
    b->addRef();
    EXPECT_EQ(group->count(), 2);

    b->release();
    EXPECT_EQ(destroyed, 0);
    a->release();
    EXPECT_EQ(destroyed, 2);
}

TEST(RCObjTest, TypedArrayOutOfRangeYieldsTheDummyAndChangesNothing)
{
    NoltTypedArray<uint32_t> vector(std::vector<uint32_t>{7, 8, 9}, true);
    // Built from three elements, the array starts at its length, 3; the sized one below starts at
    // -1 and follows the writes.
    EXPECT_EQ(vector.highestIndexAccessed(), 3);
    EXPECT_EQ(vector.at(5), 0u);
    vector.set(5, 4);
    EXPECT_EQ(vector.highestIndexAccessed(), 3);
    EXPECT_EQ(vector.length(), 3u);
    EXPECT_EQ(vector.at(1), 8u);

    NoltTypedArray<double> doubles(4, false);
    EXPECT_EQ(doubles.highestIndexAccessed(), -1);
    doubles.set(2, 1.5);
    EXPECT_EQ(doubles.highestIndexAccessed(), 2);
    EXPECT_EQ(doubles.at(2), 1.5);
}

}
