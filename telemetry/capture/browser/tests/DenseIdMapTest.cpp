// A dense id map answers every key it holds, near or far, and 0 for the rest.
#include "telemetry/capture/browser/DenseIdMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace telemetry::testing {
namespace {

TEST(DenseIdMap, AnswersEachKeyItHoldsWhetherKeptInTheArrayOrPastIt)
{
    // Near keys land in the array; far ones past its limit, and 600 and 900 stay there while the array
    // later grows over them.
    std::vector<uint32_t> keys = {0, 1, 5, 63, 64, 600, 100000, 0xFFFFFFFE, 2, 513};
    for (uint32_t key = 100; key < 300; ++key)
        keys.push_back(key);
    for (const uint32_t key : {900u, 2000u, 700u, 99999u})
        keys.push_back(key);
    DenseIdMap map;
    std::map<uint32_t, uint32_t> held;
    uint32_t value = 1;
    for (const uint32_t key : keys) {
        EXPECT_EQ(map.find(key), 0u) << key;
        map.add(key, value);
        held[key] = value++;
        for (const auto& [heldKey, heldValue] : held)
            EXPECT_EQ(map.find(heldKey), heldValue) << heldKey << " after " << key;
    }
    for (const uint32_t absent : {3u, 62u, 65u, 599u, 100001u, 0xFFFFFFFDu})
        EXPECT_EQ(map.find(absent), 0u) << absent;
}

TEST(DenseIdMap, KeysAddedInOrderAreAllFound)
{
    DenseIdMap map;
    constexpr uint32_t count = 20000;
    for (uint32_t key = 0; key < count; ++key)
        map.add(key, key + 7);
    for (uint32_t key = 0; key < count; ++key)
        ASSERT_EQ(map.find(key), key + 7) << key;
    EXPECT_EQ(map.find(count), 0u);
}

}
}
