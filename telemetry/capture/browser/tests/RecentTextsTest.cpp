// The recent-text cache answers as the pool does, whatever texts share its slots.
#include "telemetry/capture/browser/BrowserText.h"
#include "telemetry/capture/browser/RecentTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

// Sends the same texts through the cache and straight to the pool, three rounds over, and expects
// equal ids each time; the later rounds ask again after some two thousand other texts have gone
// through.
TEST(RecentTexts, EveryTextGetsThePoolsIdThroughCollisionsZerosAndLongTexts)
{
    // The explicit length 4 keeps the zero byte inside the text, which must not be confused with
    // "ab".
    std::vector<std::string> texts = {"", "B", "E", "ab", std::string("ab\0c", 4), std::string(32, 'x'),
                                      std::string(33, 'x'), std::string(200000, 'y')};
    for (int i = 0; i < 2000; ++i)
        texts.push_back("0x" + std::to_string(i));
    StringPool pool;
    RecentTexts recent;
    for (int round = 0; round < 3; ++round)
        for (const std::string& text : texts)
            ASSERT_EQ(recent.intern(pool, text), internBrowserText(pool, text)) << text.substr(0, 40);
}

}
}
