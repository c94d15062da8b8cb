// ClassListTest.cpp: the chained hash tables and the class list over them.
#include "telemetry/decoding/AnyClassInfo.h"
#include "telemetry/decoding/ClassListImpl.h"
#include "telemetry/decoding/SimpleClassInfo.h"
#include "telemetry/decoding/TelemetryClassRegistry.h"
#include "telemetry/decoding/VarHashTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace telemetry {
namespace {

using NativeNolt::AnyClassInfo;
using NativeNolt::ClassListImpl;
using NativeNolt::NativeClassInfo;

// Exercises the two hash tables and then the class list that finds class descriptions by name. The
// tables are tested for growth, removal, replaced entries and key ownership. The list is tested
// for exact names, its fallback for unknown ones, replaced registrations, and which descriptions
// it deletes itself.
TEST(HashTableTest, GrowsAtHalfFullAndFindsEveryEntryAfterwards)
{
    HashTable table(15);
    std::vector<int32_t> bucketsAfterPut;
    int values[40];
    for (uint64_t key = 0; key < 40; ++key) {
        ASSERT_TRUE(table.put(key * 1000003, &values[key]));
        bucketsAfterPut.push_back(table.bucketCount());
    }
    // The table doubles when its entries reach half the buckets, rounded down. With 15 buckets
    // that is the seventh put, index 6; with 30 it is the fifteenth, index 14.
    EXPECT_EQ(bucketsAfterPut[5], 15);
    EXPECT_EQ(bucketsAfterPut[6], 30);
    EXPECT_EQ(bucketsAfterPut[13], 30);
    EXPECT_EQ(bucketsAfterPut[14], 60);
    // Growth changes which bucket a key belongs to, so all the keys are looked up again after the
    // last doubling.
    for (uint64_t key = 0; key < 40; ++key) {
        void* found = nullptr;
        ASSERT_TRUE(table.find(key * 1000003, found));
        EXPECT_EQ(found, &values[key]);
    }
    EXPECT_TRUE(table.remove(7 * 1000003));
    EXPECT_FALSE(table.remove(7 * 1000003));
    EXPECT_EQ(table.entryCount(), 39);

    // A table without buckets refuses entries and finds nothing, rather than dividing by zero.
    HashTable empty(0);
    void* found = nullptr;
    EXPECT_FALSE(empty.put(1, &values[0]));
    EXPECT_FALSE(empty.find(1, found));
}

TEST(VarHashTableTest, HashesWithoutCaseButComparesExactlyAndFreesOwnedKeys)
{
    // Equal hashes put both spellings in the same bucket, so only the exact comparison can tell
    // them apart below.
    EXPECT_EQ(VarHashTable::hashName(".value"), VarHashTable::hashName(".VALUE"));
    VarHashTable table(15);
    table.setFreeKeys(true);
    // The table now owns its keys, so each put needs a heap copy of its own; a literal must not be
    // passed.
    auto owned = [](const char* text) {
        char* copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        return copy;
    };
    int lower = 1;
    int upper = 2;
    ASSERT_TRUE(table.put(owned(".value"), &lower));
    ASSERT_TRUE(table.put(owned(".VALUE"), &upper));
    void* found = nullptr;
    ASSERT_TRUE(table.find(".VALUE", found));
    EXPECT_EQ(found, &upper);
    // Same text in a new copy: the entry is replaced, so the count stays at two.
    ASSERT_TRUE(table.put(owned(".value"), &upper));
    EXPECT_EQ(table.entryCount(), 2);
}

// Reports its own destruction through a counter that must outlive it. By answering true to
// deleteWithList it hands its ownership to the list.
class DeletedWithList : public NativeClassInfo {
public:
    explicit DeletedWithList(int& deleted) : deleted_(deleted) {}
    ~DeletedWithList() override { ++deleted_; }
    NativeNolt::NativeObject* newInstance(NativeNolt::NativeNoltContext&) const override { return nullptr; }
    const char* className() const override { return "owned"; }
    int32_t memberCount() const override { return 0; }
    const char* memberName(int32_t) const override { return nullptr; }
    bool deleteWithList() const override { return true; }

private:
    int& deleted_;
};

TEST(ClassListTest, FindsRegisteredNamesExactlyAndServesTheRestWithAnyClassInfo)
{
    int deleted = 0;
    {
        ClassListImpl list;
        TelemetryClassRegistry::registerReadable(list);
        list.registerClass(*new DeletedWithList(deleted));
        // The second registration under the same name replaces the first, which is deleted at once
        // and not only when the list ends.
        list.registerClass(*new DeletedWithList(deleted));
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(list.findClass(".value"), &TelemetryClassRegistry::value());
        // Another spelling and a name that was not registered both get the general description
        // instead of null.
        EXPECT_EQ(list.findClass(".VALUE"), &AnyClassInfo::instance());
        EXPECT_EQ(list.findClass(".request"), &AnyClassInfo::instance());

        static const char* const members[] = {"name"};
        // Static, because the list keeps a pointer to it rather than a copy.
        static const NativeNolt::SimpleClassInfo<void> replacement(".value", members);
        list.registerClass(replacement);
        EXPECT_EQ(list.findClass(".value"), &replacement);
    }
    // The end of the block destroys the list and with it the remaining owned description. The
    // shared one for ".value" must still be usable afterwards.
    EXPECT_EQ(deleted, 2);
    EXPECT_STREQ(TelemetryClassRegistry::value().className(), ".value");
}

}
}
