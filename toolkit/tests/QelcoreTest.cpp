// The core library: conversions, case changes, placeholders, numbers, the framework's error and counted objects.
#include "toolkit/qelcore/config/Error.h"
#include "toolkit/qelcore/utility/RefCountedObject.h"
#include "toolkit/qelcore/utility/Strings.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace qelcore::utility;

TEST(Qelcore, ConversionsAndCaseChanges)
{
    EXPECT_EQ(UTF8to16("Grüße \xF0\x9F\x98\x80"), u"Grüße \U0001F600");
    EXPECT_EQ(UTF16to8(u"Grüße"), "Grüße");
    EXPECT_EQ(AsciiToUTF16("\xE9t\xE9"), u"\u00E9t\u00E9");
    EXPECT_EQ(ToUpperCase(u"straße ǆ élan"), u"STRASSE Ǆ ÉLAN");
    EXPECT_EQ(ToLowerCase(u"ΌΣΟΣ ΣΑ"), u"όσος σα");
    EXPECT_EQ(ToLowerCase(u"ÀÉÎ \U00010400"), u"àéî \U00010428");
}

TEST(Qelcore, ReplaceInStringFillsNumberedMarkers)
{
    EXPECT_EQ(ReplaceInString(u"@1 of @0, @2 and @10 @", {u"a", u"b"}), u"b of a, @2 and @10 @");
    EXPECT_EQ(ReplaceInString(u"@0@0", {u"x"}), u"xx");
}

TEST(Qelcore, StringToNumberTakesWholeDecimalNumbersOnly)
{
    double value = -1;
    EXPECT_TRUE(StringToNumber(" 42 ", value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(StringToNumber("-1.5e3", value));
    EXPECT_EQ(value, -1500);
    for (const char* bad : {"", "  ", "12abc", "0x10", "1 2"})
        EXPECT_FALSE(StringToNumber(bad, value)) << bad;
    EXPECT_EQ(value, -1500);
}

TEST(Qelcore, ThrowErrorRaisesTheKeysTextWithReplacements)
{
    try {
        qelcore::config::ThrowError(1, "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.", 105,
                                    21, true);
        FAIL() << "nothing thrown";
    } catch (const qelcore::config::Error& error) {
        EXPECT_STREQ(error.what(), "Invalid type conversion.");
        EXPECT_EQ(error.GetMajor(), 105);
        EXPECT_EQ(error.GetMinor(), 21);
    }
    EXPECT_THROW(qelcore::config::ThrowError(2, "$$$/x=File @0 is gone", 1, 2, false, std::u16string(u"a.kvl")),
                 qelcore::config::Error);
}

TEST(Qelcore, TextStreamBuildsUtf16)
{
    UTF16OStringStream out;
    out << u"frame " << int64_t{-12} << " at " << 0.5;
    EXPECT_EQ(out.str(), u"frame -12 at 0.5");
}

TEST(Qelcore, CountedObjectsCountReferencesFromManyThreads)
{
    const boost::intrusive_ptr<RefCountedObject> held(new RefCountedObject);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([object = held.get()] {
            for (int i = 0; i < 200000; ++i)
                object->AddRef();
            for (int i = 0; i < 200000; ++i)
                object->Release();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(held->GetRefCount(), 1);
}

}
