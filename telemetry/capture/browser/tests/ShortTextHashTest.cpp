// Short texts compare equal exactly when every byte agrees, whatever their length.
#include "telemetry/capture/browser/ShortTextHash.h"

#include <gtest/gtest.h>

#include <string>

namespace telemetry::testing {
namespace {

// Builds texts of 0 to 40 bytes and compares each with an equal copy in a buffer of its own, with
// a text one byte longer, and with itself changed at one place after another.
TEST(ShortText, ADifferenceAtAnyByteOfAnyLengthIsSeen)
{
    for (size_t length = 0; length <= 40; ++length) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += char('a' + i);
        const std::string copy = text;
        EXPECT_TRUE(sameShortText(text, copy)) << length;
        EXPECT_FALSE(sameShortText(text, text + 'z')) << length;
        for (size_t at = 0; at < length; ++at) {
            std::string changed = text;
            // No original byte is zero, so this always makes a real difference.
            changed[at] = '\0';
            EXPECT_FALSE(sameShortText(text, changed)) << length << " at " << at;
        }
    }
}

}
}
