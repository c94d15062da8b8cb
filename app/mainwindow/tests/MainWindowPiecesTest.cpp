// The program's resources through the main window's pieces: the menu bar, the key map, the theme and the
// built-in layouts.
#include "app/mainwindow/BuiltInWorkspaceProvider.h"
#include "app/mainwindow/MainMenu.h"
#include "app/mainwindow/ThemeSetup.h"

#include "toolkit/kirn/uisupport/CommandRegistry.h"
#include "toolkit/kirn/uisupport/KeyCommandManager.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/utility/OS_MonitorInfo.h"
#include "toolkit/qelui/utility/ResourceManager.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"

#include <gtest/gtest.h>

namespace pelisca {
namespace {

using qelui::utility::OSMenu;

// Runs the builders of the menu bar, key map, theme and layouts on the program's real resource
// folder and checks what they produce. Tests begin by making a Resources, whose constructor sets
// the folder before loading the command registry, since that load reads through the manager. The
// registry, the key manager and the theme are shared by the whole process, so state is handed
// back: the destructor clears the registry, the key test removes its mappings and the theme test
// removes its listener.
struct Resources {
    qelui::utility::ResourceManager manager;
    Resources()
    {
        manager.SetResourceFolder(PROFILER_SOURCE_DIR "/resources");
        LoadCommandRegistry(&manager);
    }
    ~Resources() { kirn::uisupport::CommandRegistry::Get().Clear(); }
};

// Flattens one level of a menu to UTF-8 so that it can be compared as a whole, with "-" for a
// separator. A submenu shows only as its own title.
std::vector<std::string> titles(const OSMenu& menu)
{
    std::vector<std::string> shown;
    for (int32_t index = 0; index < menu.Size(); ++index)
        shown.push_back(menu.GetItem(index)->separator ? "-" : qelcore::utility::UTF16to8(menu.GetItemText(index)));
    return shown;
}

TEST(MainWindowPieces, TheMenuBarHasSixMenusAndTheDebugMenuOnlyWhenAskedFor)
{
    Resources resources;
    const qelui::utility::OSMenuP plain = BuildMainMenu(&resources.manager, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(titles(*plain), (std::vector<std::string>{"File", "Edit", "View", "Search", "Window", "Help"}));
    const qelui::utility::OSMenuP debug = BuildMainMenu(&resources.manager, true);
    ASSERT_TRUE(debug);
    // Asserted rather than expected, because the next two lines read item 6, which needs seven
    // entries.
    ASSERT_EQ(debug->Size(), 7);
    EXPECT_EQ(debug->GetItemText(6), u"Debug");
    EXPECT_EQ(debug->GetItemSubMenu(6)->GetItemID(debug->GetItemSubMenu(6)->Size() - 1), 35009);

    const OSMenu& file = *plain->GetItemSubMenu(0);
    EXPECT_EQ(file.GetItemText(1), u"Open Recent");
    EXPECT_NE(file.GetItemSubMenu(1), nullptr);
    EXPECT_EQ(file.GetItemID(file.Size() - 1), kCommandExit);
    EXPECT_EQ(file.GetItemText(file.Size() - 1), u"Exit");
    const OSMenu& window = *plain->GetItemSubMenu(4);
    // Looked up by command and not by position, so the entry may move within the menu. A negative
    // index means it is absent, and has to end the test before the text is read.
    const int32_t sidebar = window.FindItemID(50015);
    ASSERT_GE(sidebar, 0);
    EXPECT_EQ(window.GetItemText(sidebar), u"Sidebar");
    EXPECT_EQ(titles(*window.GetItemSubMenu(0)),
              (std::vector<std::string>{"Save Workspace As...", "Delete Workspace...", "Restore Workspace..."}));
    const OSMenu& help = *plain->GetItemSubMenu(5);
    EXPECT_EQ(help.GetItemText(help.Size() - 1), u"About Pelisca...");
    EXPECT_EQ(help.GetItemID(help.Size() - 1), 35004);
}

TEST(MainWindowPieces, EveryKeyOfTheKeyMapReachesItsCommandAndCtrlQExits)
{
    Resources resources;
    kirn::uisupport::KeyCommandManager& keys = kirn::uisupport::KeyCommandManager::Get();
    // The key manager is one for the process, so mappings left in it could answer in place of the
    // map under test.
    keys.RemoveAllKeyMappings();
    LoadDefaultKeyMap(&resources.manager);
    using namespace qelui::ui;
    constexpr uint8_t ctrl = kModKey_Command;
    // A printable key is given by its character with kKey_None, an arrow or End by its code with
    // character 0. With Shift a letter is upper case, as in 'G' for 39028 against 'g' for 39027,
    // while the backquote stays the same and only the modifier tells 50019 from 50020. The last
    // row, q without Ctrl, expects 0: no command.
    const struct {
        KeyCode code;
        char16_t character;
        uint8_t modifiers;
        int32_t command;
    } cases[] = {
        {kKey_None, u'o', ctrl, 39005},
        {kKey_None, u'w', ctrl, 39008},
        {kKey_None, u'W', ctrl | kModKey_Shift, 39009},
        {kKey_None, u'w', ctrl | kModKey_Alt, 39010},
        {kKey_None, u'S', ctrl | kModKey_Shift, 39006},
        {kKey_None, u's', ctrl, 39007},
        {kKey_None, u'c', ctrl, 42010},
        {kKey_None, u'f', ctrl, 39025},
        {kKey_None, u'g', ctrl, 39027},
        {kKey_None, u'G', ctrl | kModKey_Shift, 39028},
        {kKey_Right, 0, ctrl | kModKey_Shift, 39029},
        {kKey_Left, 0, ctrl | kModKey_Shift, 39030},
        {kKey_None, u'l', ctrl, 39026},
        {kKey_None, u'a', ctrl, 42001},
        {kKey_End, 0, 0, 42005},
        {kKey_None, u'u', ctrl | kModKey_Alt, 41001},
        {kKey_None, u'm', ctrl | kModKey_Alt, 41002},
        {kKey_None, u'K', ctrl | kModKey_Alt | kModKey_Shift, 41003},
        {kKey_None, u'M', ctrl | kModKey_Alt | kModKey_Shift, 41004},
        {kKey_None, u'B', ctrl | kModKey_Alt | kModKey_Shift, 41005},
        {kKey_None, u'm', ctrl, 50015},
        {kKey_None, u'`', ctrl, 50019},
        {kKey_None, u'`', ctrl | kModKey_Shift, 50020},
        {kKey_None, u'q', ctrl, 105},
        {kKey_None, u'q', 0, 0},
    };
    // The rows share one expectation, so the message adds the key and modifiers that tell which
    // row failed.
    for (const auto& c : cases)
        EXPECT_EQ(keys.FindCommand(KeyboardEvent(kKeyboardAction_Down, c.code, c.character, c.modifiers)), c.command)
            << c.code.GetValue() << " " << static_cast<char>(c.character) << " " << int(c.modifiers);
    keys.RemoveAllKeyMappings();
}

TEST(MainWindowPieces, BrightnessZeroMakesTheNormalTextLightGreyAndOtherBrightnessesKeepTheThemes)
{
    Resources resources;
    qelui::ui::Theme& theme = *qelui::ui::Theme::Get();
    // Counts the notices while the listener is registered: the three loads before its removal, and
    // not the fourth.
    int32_t heard = 0;
    const int32_t listener = qelui::ui::Theme::AddThemeChangedListener([&] { ++heard; });
    LoadTheme(&resources.manager, 0);
    auto text = theme.GetColor(ThemeNormalTextColour);
    EXPECT_FLOAT_EQ(text.red, 0.9f);
    EXPECT_FLOAT_EQ(text.blue, 0.9f);
    // Kept from the dark load, to be compared with the same colour at brightness 1.
    const float darkBackground = theme.GetColor(qelui::ui::kColor_WindowBackground).red;
    LoadTheme(&resources.manager, 1);
    text = theme.GetColor(ThemeNormalTextColour);
    EXPECT_LT(text.red, 0.5f);
    // Compared with the dark value instead of a fixed number: a dark red of 0.2 asks for more than
    // 0.7 here.
    EXPECT_GT(theme.GetColor(qelui::ui::kColor_WindowBackground).red, darkBackground + 0.5f);
    EXPECT_EQ(theme.GetFontSize(qelui::ui::kFont_MainSmall), 9);

    // Without the resource the brightness and the text colour still apply.
    qelui::utility::ResourceManager empty;
    // The load before left the text's red below 0.5, so a text colour that was not set again would
    // not pass as 0.9 grey.
    LoadTheme(&empty, 0);
    EXPECT_FLOAT_EQ(theme.GetColor(ThemeNormalTextColour).green, 0.9f);
    EXPECT_EQ(heard, 3);
    // The listener holds a reference to the local heard, so it must be removed before the test
    // returns.
    qelui::ui::Theme::RemoveThemeChangedListener(listener);
    // Leaves the shared theme loaded from the real resource at a middle brightness, not at the 0
    // of the load without one.
    LoadTheme(&resources.manager, 0.5f);
}

TEST(MainWindowPieces, TheDefaultNameBuildsTheResourcesLayoutAndAnyOtherOneEmptyWindowOfMonitorZero)
{
    Resources resources;
    qelworkspace::workspace::Workspace workspace(false);
    BuiltInWorkspaceProvider provider(u"Default", &resources.manager);
    std::vector<std::u16string> names;
    provider.GetWorkspaceNames(names);
    EXPECT_EQ(names, std::vector<std::u16string>{u"Default"});

    auto builder = provider.BuildWorkspace(u"Default", &workspace);
    ASSERT_TRUE(builder);
    std::u16string version;
    EXPECT_TRUE(builder->GetPropList().GetStringValue("QEL_Wrkspce", version));
    EXPECT_EQ(version, u"1.2");
    // The next line reads through this sub list, so a missing one has to stop the test here.
    ASSERT_NE(builder->GetPropList().GetSubList("TopLevelFrame-0"), nullptr);
    EXPECT_NE(builder->GetPropList().GetSubList("TopLevelFrame-0")->GetSubList("Splitter"), nullptr);

    // Filled beforehand so that the numbers compared below are defined even if the query writes
    // nothing.
    qelcore::geom::Rect32 monitor(0, 0, 1024, 768);
    qelui::utility::OS_MonitorInfo().GetMonitorRect(0, monitor);
    // The position is a list of strings in the order left, top, width, height: a monitor at 0, 0
    // of 1024 by 768 gives "0", "0", "1024", "768".
    std::vector<std::u16string> expected;
    for (const int32_t value : {monitor.left, monitor.top, monitor.width, monitor.height})
        expected.push_back(qelcore::utility::UTF8to16(std::to_string(value)));
    qelui::utility::ResourceManager empty;
    BuiltInWorkspaceProvider without(u"Default", &empty);
    // Two ways lead to the plain layout: another name asked of the provider with resources, and
    // the default name asked of one whose manager has no folder. Both must give the same single
    // window.
    for (auto* other : {&provider, &without}) {
        auto plain = other->BuildWorkspace(other == &provider ? u"Elsewhere" : u"Default", &workspace);
        ASSERT_TRUE(plain);
        const qelcore::proplist::PropList* window = plain->GetPropList().GetSubList("TopLevelFrame-0");
        ASSERT_NE(window, nullptr);
        qelcore::proplist::PropList::StringList position;
        EXPECT_TRUE(window->GetStringListValue("SzPos", position));
        EXPECT_EQ(position, expected);
        EXPECT_NE(window->GetSubList("FrameProxy"), nullptr);
        // Windows are numbered from 0, so the absence of number 1 shows that there is just one.
        EXPECT_EQ(plain->GetPropList().GetSubList("TopLevelFrame-1"), nullptr);
    }
}

}
}
