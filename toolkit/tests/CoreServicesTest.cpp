// Core services: files and folders, property lists, the localizer, the locale and console commands.
#include "ToolkitTestSupport.h"

#include "toolkit/qelcore/config/Locale.h"
#include "toolkit/qelcore/config/Localizer.h"
#include "toolkit/qelcore/console/Command.h"
#include "toolkit/qelcore/filesupport/FileUtils.h"
#include "toolkit/qelcore/proplist/PropList.h"
#include "toolkit/qelcore/utility/ModulePath.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"

#include <gtest/gtest.h>

namespace toolkit_tests {
namespace {

using namespace qelcore::filesupport;
using qelcore::proplist::PropList;

// The test builds one folder step by step, so later counts rest on earlier lines. HOME and TMPDIR
// have to be set, since a path cannot be made from the null that getenv gives otherwise.
TEST(CoreServices, FilesAndFolders)
{
    const Dir home(std::filesystem::path(std::getenv("HOME")) / "files");
    home.Create();
    EXPECT_NO_THROW(home.Create());
    // b is made before a, so the order a, b expected below is not the order of creation.
    home.GetSubdir(u"b").Create();
    home.GetSubdir(u"a").Create();
    // Create makes one level only: x does not exist, so asking for y inside it throws.
    EXPECT_THROW(home.GetSubdir(u"x").GetSubdir(u"y").Create(), FileException);
    const File made = FileUtils::CreateUniqueFile(home, "tmp");
    EXPECT_TRUE(made.Exists());
    EXPECT_EQ(made.Parent().Path(), home.Path());
    EXPECT_NE(FileUtils::CreateUniqueFile(home, "tmp").Path(), made.Path());
    FileUtils::Copy(made, home.GetFile(u"copy"));
    EXPECT_FALSE(home.GetFile(u"copy").IsReadOnly());
    EXPECT_FALSE(home.GetFile(u"copy").Modified().is_not_a_date_time());
    EXPECT_TRUE(home.GetFile(u"missing").Modified().is_not_a_date_time());

    std::vector<std::u16string> folders;
    for (auto it = home.BeginSubdirs(); it != home.EndSubdirs(); ++it)
        folders.push_back(it->GetName());
    EXPECT_EQ(folders, std::vector<std::u16string>({u"a", u"b"}));
    size_t files = 0;
    for (auto it = home.BeginFiles(); it != home.EndFiles(); ++it)
        ++files;
    // The two unique files and the copy; the folders a and b are not counted.
    EXPECT_EQ(files, 3u);
    // A missing folder begins at its own end, so a loop over it runs zero times and does not
    // throw.
    EXPECT_EQ(Dir(home.Path() / "none").BeginFiles(), Dir(home.Path() / "none").EndFiles());

    home.GetFile(u"copy").Delete();
    EXPECT_THROW(home.GetFile(u"copy").Delete(), FileException);
    EXPECT_THROW(home.GetSubdir(u"a").GetFile(u"").Delete(), FileException);
    // The folder still holds two files and two folders here, so Delete has to take the contents
    // along.
    home.Delete();
    EXPECT_FALSE(home.Exists());
    EXPECT_EQ(Dir::TempDir().Path(), std::filesystem::path(std::getenv("TMPDIR")));
    EXPECT_TRUE(Dir::AppDir().Exists());
    // The address of a function leads to the module that holds it, here the shared library and not
    // the test program.
    EXPECT_EQ(qelcore::utility::GetModulePath(reinterpret_cast<const void*>(&FileUtils::Copy)).filename(), "libqelcore.so");
}

TEST(CoreServices, PropertyListsKeepTypedValuesAndSubLists)
{
    PropList list;
    list.SetFloatValue("f", 0.1f);
    list.SetBooleanValue("b", true);
    list.SetStringListValue("l", {u"x"});
    PropList* sub = list.NewSubList("s");
    sub->SetStringValue("name", u"v");
    // Asking for a sub-list that exists returns it as it is, so sub and its name value stay good.
    EXPECT_EQ(list.NewSubList("s"), sub);
    float f = 0;
    std::u16string text = u"untouched";
    EXPECT_TRUE(list.GetFloatValue("f", f));
    EXPECT_EQ(f, 0.1f);
    // A value of another type counts as not found, and the output argument keeps what it held.
    EXPECT_FALSE(list.GetStringValue("f", text));
    EXPECT_EQ(text, u"untouched");
    EXPECT_EQ(list.GetSubList("f"), nullptr);

    // The copy is deep: the change made through sub afterwards reaches only the first list, and
    // the copy still says v.
    PropList copy = list;
    sub->SetStringValue("name", u"changed");
    EXPECT_NE(copy, list);
    EXPECT_TRUE(copy.GetSubList("s")->GetStringValue("name", text));
    EXPECT_EQ(text, u"v");
    // A plain value takes the place of a sub-list under the same key. sub is not used after this
    // line.
    list.SetStringValue("s", u"now text");
    EXPECT_EQ(list.GetSubList("s"), nullptr);
    EXPECT_TRUE(list.RemoveValue("b"));
    EXPECT_FALSE(list.RemoveValue("b"));
    EXPECT_EQ(list.GetKeys(), std::vector<std::string>({"f", "l", "s"}));
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

// Knows a single path. Lookup gets the path without the leading $$$/ and without the default after
// the equals sign; returning false makes the localizer fall back to that default.
class Dictionary : public qelcore::config::Localizer {
protected:
    bool Lookup(std::string_view path, std::u16string& text) const override
    {
        if (path != "tavrel/app/Dialog/Cancel")
            return false;
        text = u"Abbrechen";
        return true;
    }
};

TEST(CoreServices, KeysGiveTheDictionarysTextElseTheirDefault)
{
    auto* localizer = qelcore::config::Localizer::Get();
    EXPECT_EQ(localizer->GetLocalizedString("$$$/tavrel/app/Dialog/Cancel=Cancel"), u"Cancel");
    EXPECT_EQ(localizer->GetLocalizedString("plain text"), u"plain text");
    // Only the first equals sign separates: the path is a/b and the default is x=y.
    EXPECT_EQ(localizer->GetLocalizedString("$$$/a/b=x=y"), u"x=y");
    qelcore::config::Localizer::Install(std::make_unique<Dictionary>());
    EXPECT_EQ(qelcore::config::Localizer::Get()->GetLocalizedString("$$$/tavrel/app/Dialog/Cancel=Cancel"), u"Abbrechen");
    EXPECT_EQ(qelcore::config::Localizer::Get()->GetLocalizedString("$$$/other=Other"), u"Other");
    // Installing null brings the defaults back. The localizer is shared by the whole process, so
    // the dictionary would otherwise stay for the tests that run after this one.
    qelcore::config::Localizer::Install(nullptr);
    EXPECT_EQ(qelcore::config::Localizer::Get()->GetLocalizedString("$$$/tavrel/app/Dialog/Cancel=Cancel"), u"Cancel");

    qelcore::Locale::Initialize(u"de_DE");
    EXPECT_EQ(qelcore::Locale::ApplicationLangauge(), u"de_DE");
    qelcore::Locale::Initialize(u"");
    // For an empty name the test asks only that there is some language, not which.
    EXPECT_FALSE(qelcore::Locale::ApplicationLangauge().empty());
}

class Echo : public qelcore::console::Command {
public:
    using Command::Command;
    void Execute(const std::u16string& text) override
    {
        // The text and its line end are posted apart; the panel joins them into one line.
        qelworkspace::sharedui::ConsolePanel::GetInstance()->PostBuffer("echo: " + qelcore::utility::UTF16to8(text));
        qelworkspace::sharedui::ConsolePanel::GetInstance()->PostBuffer("\n");
    }
};

TEST(CoreServices, ConsoleLinesRunTheCommandTheirFirstWordNames)
{
    auto& registry = qelcore::console::CommandRegistry::Get();
    registry.RegisterCommand(u"echo", u"echo - repeats", [](const std::u16string& name, const std::u16string& description) {
        return std::make_unique<Echo>(name, description);
    });
    // Echo reaches the panel through GetInstance, so the panel is made before a command runs and
    // is held until the test ends.
    const boost::intrusive_ptr<qelworkspace::sharedui::ConsolePanel> console(
        new qelworkspace::sharedui::ConsolePanel(nullptr, nullptr));
    // Spaces before the name and right after it are dropped, those inside the rest are kept: the
    // command gets "hello  world" with both spaces.
    EXPECT_TRUE(registry.Execute(u"  echo   hello  world"));
    EXPECT_FALSE(registry.Execute(u"nothing here"));
    EXPECT_FALSE(registry.Execute(u"   "));
    EXPECT_EQ(console->GetLines(), std::deque<std::string>{"echo: hello  world"});
    EXPECT_EQ(registry.Describe().at(u"echo"), u"echo - repeats");
    // The registry is shared too, so the command is taken out again.
    EXPECT_TRUE(registry.UnregisterCommand(u"echo"));
}

}
}
