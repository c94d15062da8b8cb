// The fixed key set finds each of its keys by its exact bytes and nothing else.
#include "telemetry/capture/browser/JsonKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace telemetry::testing {
namespace {

// Looks up a sample of the keys, short and long, in a set built over a fresh pool, and expects the
// id that the set's own member holds. Each key is then lengthened, shortened and altered byte by
// byte, and each of these texts must give 0, the answer for a text outside the set.
TEST(JsonKeys, EachKeyIsFoundByItsExactBytesOnly)
{
    StringPool pool;
    const JsonKeys keys(pool);
    const struct {
        const char* text;
        uint32_t id;
    } cases[] = {
        {"id", keys.id},
        {"ts", keys.ts},
        {"x", keys.x},
        {"cat", keys.cat},
        {"args", keys.args},
        {"class", keys.className},
        {"endTime", keys.endTime},
        {"src_func", keys.srcFunc},
        {"lineNumber", keys.lineNumber},
        {"functionName", keys.functionName},
        {"usedHeapSize", keys.usedHeapSize},
        {"JS*,,0,,(idle)", keys.idleFunction},
        {"usedHeapSizeDelta", keys.usedHeapSizeDelta},
        {"JS*,,0,,(program)", keys.programFunction},
        {"Timeline.eventRecorded", keys.eventRecorded},
        {"Profiler.addProfileHeader", keys.addProfileHeader},
    };
    for (const auto& c : cases) {
        const std::string key = c.text;
        // 0 also means not found, so without this check a key that was never registered would pass
        // the comparison below.
        ASSERT_NE(c.id, 0u) << key;
        EXPECT_EQ(keys.find(key), c.id) << key;
        EXPECT_EQ(keys.find(key + "s"), 0u) << key;
        EXPECT_EQ(keys.find(key.substr(1)), 0u) << key;
        for (size_t at = 0; at < key.size(); ++at) {
            std::string changed = key;
            // Flipping this bit keeps the length and turns "id" into "Id", so only a comparison of
            // the bytes can tell the two apart.
            changed[at] ^= 0x20;
            EXPECT_EQ(keys.find(changed), 0u) << key << " changed at " << at;
        }
    }
    EXPECT_EQ(keys.find(""), 0u);
    EXPECT_EQ(keys.find("tts"), 0u);
}

}
}
