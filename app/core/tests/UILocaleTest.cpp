// The interface language: from the environment, then from the dictionaries the program has.
#include "app/core/UILocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Checks the two steps that pick the interface language: reading it from the environment, then
// matching it against dictionary folders. The first test sets or unsets all three variables for
// each case, so nothing carries over. The fixture builds a small resource tree that grows during
// its test, and the same question is asked again to show how each new folder changes the answer.
TEST(UILocale, ReadsTheUsersLanguageFromTheEnvironment)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "en_US"},
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, "fr_FR@euro", "de_DE", "fr_FR"},
        {"pt_BR.ISO-8859-1@x", "fr_FR", "de_DE", "pt_BR"},
        {"C", nullptr, "de_DE", "en_US"},
        {"", nullptr, "POSIX", "en_US"},
    };
    for (const Case& test : cases) {
        for (auto [name, value] : {std::pair{"LC_ALL", test.all}, {"LC_MESSAGES", test.messages}, {"LANG", test.lang}}) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        EXPECT_EQ(pelisca::UserLanguage(), test.expected) << (test.lang ? test.lang : "-");
    }
}

class Dictionaries : public testing::Test {
protected:
    // Without a dictionary the folder still exists and matches by name, which makes it a candidate
    // that has to be passed over.
    void Add(const std::string& folder, bool withDictionary)
    {
        const fs::path lexivor = app / "Resources" / folder / "lexivor";
        fs::create_directories(lexivor);
        if (withDictionary)
            std::ofstream(lexivor / "tavrel_dictionary.dat") << "\"$$$/a=A\" = \"B\"\n";
    }
    fs::path app = fs::path(std::getenv("TMPDIR")) / "app";
};

TEST_F(Dictionaries, TakeTheFirstFolderInByteOrderThatHoldsOne)
{
    Add("pt_BR_old", true);
    Add("pt_BR", false);
    // "pt_BR" sorts first but holds no dictionary yet, so the longer name wins until one is added.
    EXPECT_EQ(pelisca::ChooseUILocale(app, "pt_BR"), "pt_BR_old");
    Add("pt_BR", true);
    Add("de_DE", false);
    EXPECT_EQ(pelisca::ChooseUILocale(app, "pt_BR"), "pt_BR");
    EXPECT_EQ(pelisca::ChooseUILocale(app, "pt"), "pt_BR");
    EXPECT_EQ(pelisca::ChooseUILocale(app, "de_DE"), "en_US");
    EXPECT_EQ(pelisca::ChooseUILocale(app, "ja_JP"), "en_US");
    Add("en_US", true);
    Add("en_GB", true);
    // "en_GB" begins with "en", sorts before "en_US" and has a dictionary, yet is not chosen:
    // English does not go through the folder search.
    EXPECT_EQ(pelisca::ChooseUILocale(app, "en"), "en_US");
    EXPECT_EQ(pelisca::ChooseUILocale(fs::path(std::getenv("TMPDIR")) / "none", "pt_BR"), "en_US");
}

}
