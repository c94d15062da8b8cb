// Tests of the database's name caches: packages, friendly names, ordinary names and 3D command texts.
#include "telemetry/database/tests/support/DatabaseFixture.h"
#include "telemetry/database/tests/support/FakeFriendlyNameTranslator.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace telemetry;
using telemetry::testing::Database;
using telemetry::testing::FakeFriendlyNameTranslator;

// Covers the caches that turn string ids into display names, package numbers, an ordinary-or-not
// verdict and printed command texts. A question is asked repeatedly, and counters in the
// translator and the fixture show whether the work was done again. Results are themselves ids in
// the database's string pool, so they are compared with the id of the expected text. Two tests run
// several readers at once, since lookups also fill the caches.
TEST_F(Database, FriendlyNamesAreTranslatedOnceAndNumberTheirPackages)
{
    FakeFriendlyNameTranslator translator;
    translator.translations["a.b::C/run"] = {"C.run", "a.b", "C", "run", std::string("a.b"), std::string("a")};
    translator.translations["a.b::D/go"] = {"D.go", "a.b", "D", "go", std::string("a.b"), std::string("a")};
    const uint32_t run = name("a.b::C/run");
    const uint32_t go = name("a.b::D/go");

    // The 0 given here must not be cached, or the next call could not translate the same name.
    EXPECT_EQ(db.getFriendlyNameId(run, true, nullptr), 0u) << "nothing is translated without a translator";
    EXPECT_EQ(db.getFriendlyNameId(run, true, &translator), name("C.run"));
    EXPECT_TRUE(translator.lastWasScriptFunction);
    // The parent "a" is numbered before its child "a.b", so they get 1 and 2, with 0 left for "no
    // package".
    EXPECT_EQ(db.getFriendlyPackageIndex(run, false, &translator), 2u);
    EXPECT_EQ(db.getFriendlyParentPackageIndex(run, false, &translator), 1u);
    // Asking for the package first also translates the name; the package is already known and
    // keeps number 2.
    EXPECT_EQ(db.getFriendlyPackageIndex(go, false, &translator), 2u);
    // Four lookups were given a translator, but there are only two distinct names.
    EXPECT_EQ(translator.translateCount, 2);
    EXPECT_EQ(db.getFriendlyNameId(run, false, nullptr), name("C.run")) << "cached answers need no translator";

    EXPECT_EQ(db.packages, (std::vector<uint32_t>{0, name("a"), name("a.b")}));
    // Runs parallel to packages: entry 2, "a.b", has parent "a", while entry 1, "a", has none.
    EXPECT_EQ(db.parentPackages, (std::vector<uint32_t>{0, 0, name("a")}));
    EXPECT_EQ(db.getPackage(2), name("a.b"));
    EXPECT_EQ(db.getPackage(0x10002), name("a.b")) << "only the low 16 bits count";
    EXPECT_EQ(db.getParentPackage(2), name("a"));
    EXPECT_EQ(db.getPackage(3), 0u);
    EXPECT_EQ(db.getParentPackage(3), 0u);
}

TEST_F(Database, FailedTranslationIsCachedAsAnEmptyNameWithoutPackage)
{
    FakeFriendlyNameTranslator translator;
    const uint32_t unknown = name("unknown");
    // The cached failure is the id of the empty text, not 0, so it can be told from a name that
    // was never translated.
    EXPECT_EQ(db.getFriendlyNameId(unknown, true, &translator), name(""));
    EXPECT_EQ(db.getFriendlyPackageIndex(unknown, true, &translator), 0u);
    EXPECT_EQ(db.getFriendlyParentPackageIndex(unknown, true, &translator), 0u);
    EXPECT_EQ(translator.translateCount, 1);
    EXPECT_EQ(db.getFriendlyNameId(0, true, &translator), 0u);
    // Ids end at count() - 1, so this one is unknown; like id 0 it is answered without calling the
    // translator.
    EXPECT_EQ(db.getFriendlyNameId(db.strings.count() + 5, true, &translator), 0u);
    EXPECT_EQ(translator.translateCount, 1);
}

// Readers translate and read display names beside each other: every reader sees one answer per name,
// whichever reader translated it.
TEST_F(Database, ConcurrentReadersAgreeOnFriendlyNames)
{
    constexpr int names = 300;
    constexpr int readerCount = 4;
    std::vector<uint32_t> functions;
    FakeFriendlyNameTranslator table;
    for (int i = 0; i < names; ++i) {
        const std::string function = "p" + std::to_string(i % 7) + "::C/f" + std::to_string(i);
        // The second field is "p" for each function but the fifth varies from "p0" to "p6". The
        // check at the end expects the latter, so the package number comes from the fifth field.
        table.translations[function] = {"C.f" + std::to_string(i), "p", "C", "f", "p" + std::to_string(i % 7),
                                        std::string("p")};
        functions.push_back(name(function.c_str()));
    }
    // Sized before the threads start, and each reader writes only to its own row, so the results
    // need no lock.
    std::vector<std::vector<uint64_t>> seen(readerCount, std::vector<uint64_t>(names));
    std::vector<std::thread> readers;
    for (int r = 0; r < readerCount; ++r)
        readers.emplace_back([&, r] {
            // A translator records its calls in its own fields, so each reader works on a private
            // copy.
            FakeFriendlyNameTranslator translator = table;
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < names; ++i) {
                    // 7 shares no factor with 300, so a pass visits each name once. Readers start
                    // 31 names apart: reader 1 begins at 31, then 38, while reader 0 begins at 0,
                    // then 7. Names are thus first requested by different readers.
                    const int n = (i * 7 + r * 31) % names;
                    const uint32_t display = db.getFriendlyNameId(functions[n], true, &translator);
                    const uint32_t package = db.getFriendlyPackageIndex(functions[n], true, &translator);
                    // The package number takes the low 16 bits and the name id the bits above;
                    // widening first keeps the id's top bits.
                    seen[r][n] = uint64_t(display) << 16 | package;
                }
        });
    for (std::thread& reader : readers)
        reader.join();
    for (int n = 0; n < names; ++n) {
        EXPECT_EQ(db.strings.getString(uint32_t(seen[0][n] >> 16)), "C.f" + std::to_string(n));
        EXPECT_EQ(db.getPackage(uint32_t(seen[0][n] & 0xFFFF)), name(("p" + std::to_string(n % 7)).c_str()));
        for (int r = 1; r < readerCount; ++r)
            EXPECT_EQ(seen[r][n], seen[0][n]);
    }
}

TEST_F(Database, OrdinaryNames)
{
    // With true as second argument, these wrapper ids are not ordinary; with false, the tree
    // filter rules decide, as the last check on the timer tick shows.
    for (uint32_t wrapper : {db.timerTickNameId, db.timerDispatchNameId, db.extensionCallNameId,
                             db.extensionInnerCallNameId, db.sendSpanMetricNameId, db.sendMetricNameId,
                             db.getSpanMarkerNameId, db.browserRootFrameNameId}) {
        EXPECT_FALSE(db.isOrdinaryName(wrapper, true)) << db.strings.getString(wrapper);
        EXPECT_FALSE(db.isOrdinaryName(wrapper, true)) << "cached";
    }
    const uint32_t ordinary = name("app::Main/run");
    EXPECT_TRUE(db.isOrdinaryName(ordinary, true));
    EXPECT_TRUE(db.isOrdinaryName(ordinary, true));
    EXPECT_TRUE(db.isOrdinaryName(UINT32_MAX - 1, true)) << "an unknown id is not cached";

    // A rule alone does not make a name unordinary: the one with 3 does, the one with only -1
    // values does not.
    db.treeFilterStore.addRule(".hidden", true, false, {3, -1, -1});
    db.treeFilterStore.addRule(".shown", true, false, {-1, -1, -1});
    EXPECT_FALSE(db.isOrdinaryName(name(".hidden"), false));
    EXPECT_TRUE(db.isOrdinaryName(name(".shown"), false));
    EXPECT_TRUE(db.isOrdinaryName(name(".other"), false));
    EXPECT_TRUE(db.isOrdinaryName(db.timerTickNameId, false));
}

TEST_F(Database, CommandTextsArePrintedOncePerForm)
{
    addCommand(10);
    const uint32_t brief = db.getThreeDCommandText(1, false);
    EXPECT_EQ(brief, name("clear #1"));
    EXPECT_EQ(db.getThreeDCommandText(1, false), brief);
    EXPECT_EQ(db.getThreeDCommandText(1, true), name("clear #1 (detailed)"));
    EXPECT_EQ(db.getThreeDCommandText(1, true), name("clear #1 (detailed)"));
    // Four requests but two forms, so the command was printed twice.
    EXPECT_EQ(dumps, 2);
    EXPECT_EQ(db.getThreeDCommandText(0, false), 0u);
    // One command was added, at index 1, so 0 and 2 are both outside the valid range and give no
    // text.
    EXPECT_EQ(db.getThreeDCommandText(2, false), 0u);
}

TEST_F(Database, ReadersFillTheCachesConcurrently)
{
    for (int64_t time = 1; time <= 200; ++time)
        addCommand(time);
    std::vector<uint32_t> functions;
    for (int i = 0; i < 200; ++i)
        functions.push_back(name(("f" + std::to_string(i)).c_str()));

    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            for (uint32_t n = 1; n <= 200; ++n) {
                // The form depends only on n, so the four readers compete for the same 200 texts.
                db.getThreeDCommandText(n, n % 2 == 0);
                db.isOrdinaryName(functions[n - 1], true);
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    // 800 requests must cause 200 prints: a reader that loses the race must not print again.
    // Checked before the loop below asks for the texts once more.
    EXPECT_EQ(dumps, 200);
    for (uint32_t n = 1; n <= 200; ++n)
        EXPECT_STREQ(db.strings.getString(db.getThreeDCommandText(n, n % 2 == 0)),
                     ("clear #" + std::to_string(n) + (n % 2 == 0 ? " (detailed)" : "")).c_str());
}
