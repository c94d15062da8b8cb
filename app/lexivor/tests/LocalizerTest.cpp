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

fs::path temporaryFolder() { return fs::path(std::getenv("TMPDIR")); }

fs::path writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(Localizer, FindsTheDictionaryOfTheApplicationLanguage)
{
    const fs::path app = temporaryFolder() / "app";
    writeFile(app / "Resources/de_DE/lexivor/tavrel_dictionary.dat",
              utf16le(u"\"$$$/tavrel/app/Save=Sichern\"\r\n\"/tavrel/app/Open=\u00D6ffnen\"\r\n"));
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
    EXPECT_EQ(installed->GetLocalizedString("$$$/tavrel/app/Quit=Quit"), u"Quit");
    qelcore::config::Localizer::Install(nullptr);

    qelcore::Locale::Initialize(u"fr_FR");
    std::u16string untouched = u"before";
    EXPECT_FALSE(pelisca::Localizer::FindDictionaryFile(qelcore::filesupport::Dir(app), untouched));
    EXPECT_EQ(untouched, u"before");
    EXPECT_EQ(pelisca::Localizer(app).Dictionary(), nullptr);
    qelcore::Locale::Initialize(u"");
}

}
