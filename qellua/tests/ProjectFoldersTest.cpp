// The script folders of the bindings and their caches, and the bindings' exception.
#include "qellua/ProjectFolders.h"
#include "qellua/utility/LuaException.h"

#include "toolkit/qelcore/config/Localizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using qelcore::filesupport::Dir;
using namespace qel::lua::utility;

// Builds a small folder tree for each test: a library with scripts beside it, a library without,
// an application with a framework, and resources without scripts. The folder functions are then
// asked about these places.
class ProjectFolders : public testing::Test {
protected:
    ProjectFolders()
    {
        // Clears what an earlier test or run left, since the path is the same each time.
        fs::remove_all(root);
        fs::create_directories(root / "lib" / "scripts" / "lua");
        std::ofstream(root / "lib" / "qellua.so") << "library";
        fs::create_directories(root / "bare");
        std::ofstream(root / "bare" / "qellua.so") << "library";
        fs::create_directories(root / "app" / "Frameworks" / "qellua.framework");
        fs::create_directories(root / "resources");
    }

    // Initialised before the constructor's body runs, although it is declared after it.
    const fs::path root = fs::temp_directory_path() / "folders";
};

TEST_F(ProjectFolders, ScriptFoldersLieUnderTheirBaseWhenTheBaseExists)
{
    struct Case {
        const char* name;
        Dir found;
        fs::path expected;  // relative to the root; empty: an empty folder
    };
    // Only the base has to exist: "resources" has no scripts folder, yet its path is returned. A
    // library path that is given but gone yields an empty folder and does not fall back to the
    // framework, although app has one.
    const Case cases[] = {
        {"resources", LuaScriptsFolderIn(Dir(root / "resources")), "resources/scripts/lua"},
        {"missing resources", LuaScriptsFolderIn(Dir(root / "none")), ""},
        {"beside the library", CommonLuaScriptsFolderFor(root / "lib" / "qellua.so", Dir(root / "app")),
         "lib/scripts/lua"},
        {"beside a library without scripts", CommonLuaScriptsFolderFor(root / "bare" / "qellua.so", Dir(root / "app")),
         "bare/scripts/lua"},
        {"a library file that is gone", CommonLuaScriptsFolderFor(root / "lib" / "gone.so", Dir(root / "app")), ""},
        {"no library file", CommonLuaScriptsFolderFor({}, Dir(root / "app")),
         "app/Frameworks/qellua.framework/scripts/lua"},
        {"no library file nor framework", CommonLuaScriptsFolderFor({}, Dir(root / "lib")), ""},
    };
    // An empty expectation is compared as an empty path, because joining it to root would give
    // root with a trailing separator.
    for (const Case& c : cases)
        EXPECT_EQ(c.found.Path(), c.expected.empty() ? fs::path() : root / c.expected) << c.name;
}

TEST_F(ProjectFolders, CachesAreFoundAgainOnlyWhileTheyHoldNothingUsable)
{
    struct Case {
        const char* name;
        bool findMissing;
        fs::path found;
        int finds;  // in three calls
    };
    // One find means the first result was kept; three mean that each call searched again. A
    // missing folder is kept unless findMissing is set, and an empty result is not kept in either
    // case.
    const Case cases[] = {
        {"an existing folder", false, root / "lib", 1},
        {"an existing folder, found again while missing", true, root / "lib", 1},
        {"a missing folder", false, root / "none", 1},
        {"a missing folder, found again while missing", true, root / "none", 3},
        {"nothing", false, {}, 3},
        {"nothing, found again while missing", true, {}, 3},
    };
    for (const Case& c : cases) {
        // A fresh cache for each case, so that no result carries over.
        Dir cache;
        std::mutex lock;
        int finds = 0;
        for (int call = 0; call < 3; ++call)
            EXPECT_EQ(CachedFolder(cache, lock, c.findMissing, [&] { return ++finds, Dir(c.found); }).Path(), c.found)
                << c.name;
        EXPECT_EQ(finds, c.finds) << c.name;
    }
}

TEST_F(ProjectFolders, TheProgramsFoldersGiveChildrenOnlyOfFoldersThatExist)
{
    // These folders depend on where the test program runs, so an empty one is skipped. For the
    // others the parent must exist, but the child "x" need not.
    for (const Dir& folder : {GetLuaScriptsDir("x"), GetCommonLuaScriptsDir("x")})
        if (!folder.Path().empty()) {
            EXPECT_EQ(folder.Path().filename(), "x");
            EXPECT_TRUE(folder.Parent().Exists()) << folder.Path();
        }
}

// Knows one text: that of the unknown failure.
class OneTextLocalizer : public qelcore::config::Localizer {
protected:
    bool Lookup(std::string_view path, std::u16string& text) const override
    {
        // Returning false leaves the text untouched and tells the caller that there is no
        // translation.
        if (path != "qellua/utility/UnknownLuaException")
            return false;
        text = u"Fallo desconocido";
        return true;
    }
};

TEST(LuaException, CarriesItsMessageOrTheLocalisedTextOfAnUnknownFailure)
{
    const qellua::utility::LuaException given("the chunk failed");
    qellua::utility::LuaException copy(given);
    EXPECT_EQ(copy.GetMessage(), "the chunk failed");
    // Assigning to the copy must not change the exception it was copied from, which is checked
    // last.
    copy = qellua::utility::LuaException("another");
    EXPECT_EQ(copy.GetMessage(), "another");
    EXPECT_EQ(given.GetMessage(), "the chunk failed");

    // Must come before the localizer is installed, as it checks the built-in English text.
    EXPECT_EQ(qellua::utility::LuaException().GetMessage(), "Unknown Lua Exception");
    qelcore::config::Localizer::Install(std::make_unique<OneTextLocalizer>());
    EXPECT_EQ(qellua::utility::LuaException().GetMessage(), "Fallo desconocido");
    // The localizer is installed for the whole process, so it is taken out again for the tests
    // that follow.
    qelcore::config::Localizer::Install(nullptr);
}

}
