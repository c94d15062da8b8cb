// The program's localizer: its dictionary file in the application folder, keys and default texts, and files it
// cannot read.
#include "app/lexivor/Localizer.h"

#include "app/lexivor/tests/LexivorFiles.h"

#include "toolkit/qelcore/config/Locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using lexivor_testing::utf16le;

// Runs the localizer against real files written below the folder in TMPDIR, which must be set. The
// tests either let the constructor find a dictionary for the current locale or pass a path to
// LoadDictionary, then look at the texts that come back. The locale and the installed localizer
// are shared by the whole process, so a test that changes them sets them again before it ends.
fs::path temporaryFolder() { return fs::path(std::getenv("TMPDIR")); }

fs::path writeFile(const fs::path& path, const std::string& bytes)
{
    // The stream would not create missing folders itself.
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(Localizer, FindsTheDictionaryOfTheApplicationLanguage)
{
    const fs::path app = temporaryFolder() / "app";
    writeFile(app / "Resources/de_DE/lexivor/tavrel_dictionary.dat",
              utf16le(u"\"$$$/tavrel/app/Save=Sichern\"\r\n\"/tavrel/app/Open=\u00D6ffnen\"\r\n"));
    // The locale has to be set before the localizer is made, because the constructor picks the
    // dictionary by it.
    qelcore::Locale::Initialize(u"de_DE");
    auto localizer = std::make_unique<pelisca::Localizer>(app);
    ASSERT_NE(localizer->Dictionary(), nullptr);
    std::u16string found;
    EXPECT_TRUE(pelisca::Localizer::FindDictionaryFile(qelcore::filesupport::Dir(app), found));
    EXPECT_EQ(fs::path(found), app / "Resources/de_DE/lexivor/tavrel_dictionary.dat");

    // Every caller reaches it through the toolkit's installed localizer.
    qelcore::config::Localizer::Install(std::move(localizer));
    const auto* installed = qelcore::config::Localizer::Get();
    EXPECT_EQ(installed->GetLocalizedString("$$$/tavrel/app/Save=Save"), u"Sichern");
    EXPECT_EQ(installed->GetLocalizedString("($$$/tavrel/app/Save=Save)"), u"Sichern");
    // The file has no such key, so the text after the equals sign is the answer.
    EXPECT_EQ(installed->GetLocalizedString("$$$/tavrel/app/Quit=Quit"), u"Quit");
    qelcore::config::Localizer::Install(nullptr);

    // The application folder has nothing for this language; a failed search must leave the
    // caller's string alone.
    qelcore::Locale::Initialize(u"fr_FR");
    std::u16string untouched = u"before";
    EXPECT_FALSE(pelisca::Localizer::FindDictionaryFile(qelcore::filesupport::Dir(app), untouched));
    EXPECT_EQ(untouched, u"before");
    EXPECT_EQ(pelisca::Localizer(app).Dictionary(), nullptr);
    qelcore::Locale::Initialize(u"");
}

TEST(Localizer, FilesThatCannotBeOpenedChangeNothing)
{
    pelisca::Localizer localizer{fs::path()};
    // A folder and a missing file both fail, and neither leaves an empty dictionary behind.
    EXPECT_FALSE(localizer.LoadDictionary(temporaryFolder().u16string()));
    EXPECT_FALSE(localizer.LoadDictionary((temporaryFolder() / "missing.dat").u16string()));
    EXPECT_EQ(localizer.Dictionary(), nullptr);
    EXPECT_EQ(localizer.GetLocalizedString("$$$/a=Default"), u"Default");
}

TEST(Localizer, UnreadableContentLeavesTheDefaultTexts)
{
    // Copied into a string, since a later setlocale call may overwrite the returned text.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // Start-up goes on past a code-page dictionary with a byte that is no UTF-8.
    const fs::path app = temporaryFolder() / "broken";
    writeFile(app / "Resources/en_US/lexivor/tavrel_dictionary.dat", "\"$$$/a=Eins\"\n\"$$$/b=\xFF\"\n");
    qelcore::Locale::Initialize(u"en_US");
    pelisca::Localizer broken(app);
    qelcore::Locale::Initialize(u"");
    std::setlocale(LC_CTYPE, previous.c_str());
    // The dictionary exists but is not valid, and even its well-formed first line goes unused: the
    // answer is "One", not "Eins".
    ASSERT_NE(broken.Dictionary(), nullptr);
    EXPECT_FALSE(broken.Dictionary()->IsValid());
    EXPECT_EQ(broken.GetLocalizedString("$$$/a=One"), u"One");

    // A file over 64 MiB is not read.
    const fs::path large = temporaryFolder() / "large.dat";
    writeFile(large, utf16le(u"\"/a=Eins\"\n"));
    // Growing the file keeps its proper first line and takes it one byte over the limit.
    fs::resize_file(large, LexivorDictionary::kMaxInputBytes + 1);
    pelisca::Localizer localizer{fs::path()};
    // True says only that the file could be opened; IsValid tells whether its content was taken.
    EXPECT_TRUE(localizer.LoadDictionary(large.u16string()));
    EXPECT_FALSE(localizer.Dictionary()->IsValid());
    EXPECT_EQ(localizer.GetLocalizedString("$$$/a=One"), u"One");
}

TEST(Localizer, ASecondFileAddsToTheSameDictionary)
{
    pelisca::Localizer localizer{fs::path()};
    const fs::path first = writeFile(temporaryFolder() / "first.dat", utf16le(u"\"/a=Eins\"\n\"/b=Zwei\"\n"));
    const fs::path second = writeFile(temporaryFolder() / "second.dat", utf16le(u"\"/b=Deux\"\n\"/c=Trois\"\n"));
    ASSERT_TRUE(localizer.LoadDictionary(first.u16string()));
    ASSERT_TRUE(localizer.LoadDictionary(second.u16string()));
    EXPECT_EQ(localizer.GetLocalizedString("$$$/a=1"), u"Eins");
    // Both files have "/b" and the later one wins, so two and two entries make three.
    EXPECT_EQ(localizer.GetLocalizedString("$$$/b=2"), u"Deux");
    EXPECT_EQ(localizer.GetLocalizedString("$$$/c=3"), u"Trois");
    EXPECT_EQ(localizer.Dictionary()->Count(), 3u);
}

}
