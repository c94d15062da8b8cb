// The core library: conversions, case changes, placeholders, numbers, the framework's error, the error manager and
// counted objects.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelcore/config/Error.h"
#include "toolkit/qelcore/config/ErrorManager.h"
#include "toolkit/qelcore/utility/RefCountedObject.h"
#include "toolkit/qelcore/utility/Strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace qelcore::utility;

// Runs the core library's functions on small inputs and compares the exact results. The error
// tests share state of the whole process: ThrowError and RunGuarded go through the installed
// ErrorManager, so the test that installs a recorder has to remove it again before it checks how
// the base behaves. The tests of guarded work and of counted objects read reference counts to
// prove that nothing is kept or lost.
TEST(Qelcore, ConversionsAndCaseChanges)
{
    // The last four bytes are one code point, U+1F600, which becomes two UTF-16 units.
    EXPECT_EQ(UTF8to16("Grüße \xF0\x9F\x98\x80"), u"Grüße \U0001F600");
    EXPECT_EQ(UTF16to8(u"Grüße"), "Grüße");
    // Each byte becomes the unit of the same value, so 0xE9 gives U+00E9, although 0xE9 followed
    // by t would be malformed as UTF-8.
    EXPECT_EQ(AsciiToUTF16("\xE9t\xE9"), u"\u00E9t\u00E9");
    // The result can be longer than the input: ß turns into SS, so six letters become seven.
    EXPECT_EQ(ToUpperCase(u"straße ǆ élan"), u"STRASSE Ǆ ÉLAN");
    // Lowering depends on the position: a sigma that ends a word becomes ς, any other becomes σ.
    EXPECT_EQ(ToLowerCase(u"ΌΣΟΣ ΣΑ"), u"όσος σα");
    EXPECT_EQ(ToLowerCase(u"ÀÉÎ \U00010400"), u"àéî \U00010428");
    EXPECT_EQ(TrimWhiteSpace(u" \t\u00A0\u3000a b\n\u2003"), u"a b");
    // The last unit left is half of a surrogate pair and has to stay.
    EXPECT_EQ(TrimWhiteSpace(u"\U0001F600 "), u"\U0001F600");
    EXPECT_EQ(TrimWhiteSpace(u"  "), u"");
}

TEST(Qelcore, ReplaceInStringFillsNumberedMarkers)
{
    // Digits are read as one number, so @10 is marker ten and not @1 followed by 0. With two
    // replacements, @2 and @10 have no text and stay as written, as does a bare @.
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
    // The whole text must be one decimal number: trailing letters, hexadecimal and a second number
    // are refused, not read up to the first bad character.
    for (const char* bad : {"", "  ", "12abc", "0x10", "1 2"})
        EXPECT_FALSE(StringToNumber(bad, value)) << bad;
    // A refused text leaves the output alone, so it still holds the last number read.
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

// Records what reaches it and raises a text of its own.
class RecordingErrorManager : public qelcore::config::ErrorManager {
public:
    // Keeps a reference, so the vector must outlive the manager.
    explicit RecordingErrorManager(std::vector<std::string>& seen) : seen_(seen) {}

    // Adds 10 to the base's result, which shows that the call passed through both: an empty task
    // gives 0 + 10.
    int32_t RunGuarded(GuardedTask task, void* first, void* second) override
    {
        seen_.push_back("guarded");
        return ErrorManager::RunGuarded(std::move(task), first, second) + 10;
    }
    void ThrowError(int32_t code, const std::string& key, int32_t, int32_t, bool show,
                    const std::vector<std::u16string>& replacements) override
    {
        seen_.push_back(key + " " + std::to_string(code) + (show ? " shown " : " hidden ") +
                        std::to_string(replacements.size()));
        // Throws a type of its own, so the caller can see that the override decides what is
        // raised.
        throw std::runtime_error("recorded");
    }

private:
    std::vector<std::string>& seen_;
};

TEST(Qelcore, ErrorsAndGuardedWorkGoThroughTheInstalledErrorManager)
{
    using qelcore::config::ErrorManager;
    std::vector<std::string> seen;
    ErrorManager::Install(std::make_unique<RecordingErrorManager>(seen));
    EXPECT_THROW(qelcore::config::ThrowError(3, "$$$/k=t @0", 1, 2, false, std::u16string(u"a")), std::runtime_error);
    EXPECT_EQ(qelcore::config::RunGuarded([] {}), 10);
    // Has to come before the vector goes out of scope, as the recorder refers to it; the checks
    // below also need the base manager.
    ErrorManager::Install(nullptr);
    // The key arrives with its marker unfilled and the replacement beside it: filling in is left
    // to the manager.
    EXPECT_EQ(seen, (std::vector<std::string>{"$$$/k=t @0 3 hidden 1", "guarded"}));

    // the base: a failing task is logged with the stack and gives 1; the task is released either way
    const toolkit_tests::CapturedLog log;
    // Both tasks below capture a copy, so a count of 1 at the end proves that both copies are
    // gone, also after the throw.
    const auto held = std::make_shared<int>(0);
    EXPECT_EQ(ErrorManager::Get()->RunGuarded([held](void*, void*) -> int32_t { throw std::logic_error("task failed"); },
                                              nullptr, nullptr),
              1);
    // The second pointer leads to the shared zero, so the result 0 comes from the task itself.
    EXPECT_EQ(ErrorManager::Get()->RunGuarded([held](void*, void* second) { return int32_t(*static_cast<int*>(second)); },
                                              nullptr, held.get()), 0);
    // Calling an empty std::function throws std::bad_function_call, which is handled like any
    // failing task.
    EXPECT_EQ(ErrorManager::Get()->RunGuarded(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(log.Count("task failed\r\n\r\n    "), 1u);
    EXPECT_EQ(log.Count("bad_function_call"), 1u);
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
            // Each thread adds all its references before it releases any, so the count never falls
            // below the one held by the test and the object lives until the join. A lost update
            // would leave a count other than 1.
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
