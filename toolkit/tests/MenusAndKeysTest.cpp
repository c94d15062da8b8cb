// Commands by name, menus from their definition, the menu bar asking the command chain, and key maps by name.
#include "ToolkitTestSupport.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/uisupport/CommandRegistry.h"
#include "toolkit/kirn/uisupport/KeyCommandManager.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/qt/MenuBar.h"
#include "toolkit/qelui/utility/UI_XMLMenuParser.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace toolkit_tests {
namespace {

using kirn::uisupport::CommandRegistry;
using kirn::uisupport::KeyCommandManager;
using qelui::utility::OSMenu;
using qelui::utility::OSMenuP;
using qelui::utility::UI_XMLMenuParser;

// Follows a command from its name to the id it carries and on to the menu item or key that
// triggers it. This document fills the shared command registry, from which the menu parser and the
// key maps look up their names. Menu definitions become a menu model, which the tests print as
// text, and ShowMenuBar mirrors a model into Qt menus, asking one function for states and calling
// another to perform. The registry and the key manager are shared by the whole process, so tests
// fill them first and empty them at the end.
const char* const kRegistry = R"(<?xml version="1.0"?>
<cmdreg>
  <cmd><name>Doc.Open</name><displayname/><description/><id>39005</id></cmd>
  <cmd><name>Doc.Quit</name><displayname/><id>105</id></cmd>
  <cmd><name>Pane.Sidebar</name><displayname/><id>50015</id></cmd>
  <cmd><name>Go.End</name><displayname/><id>42005</id></cmd>
  <cmd><name>Go.Full</name><displayname/><id>41007</id></cmd>
  <cmd><name>Pane.Next</name><displayname/><id>50019</id></cmd>
  <cmd><name>Pane.Previous</name><displayname/><id>50020</id></cmd>
</cmdreg>)";

// Fills the shared registry for one test and empties it on leaving, also when an ASSERT returns
// early, so no names leak into the next test.
struct RegistryScope {
    RegistryScope() { EXPECT_TRUE(CommandRegistry::Get().LoadFromBuffer(kRegistry, true)); }
    ~RegistryScope() { CommandRegistry::Get().Clear(); }
};

TEST(MenusAndKeys, TheRegistryMapsNamesToIdsAndRefusesBrokenDocumentsWhole)
{
    RegistryScope scope;
    CommandRegistry& registry = CommandRegistry::Get();
    EXPECT_EQ(registry.CommandIDForName("Doc.Quit"), 105);
    EXPECT_EQ(registry.CommandIDForName("Pane.Sidebar"), 50015);
    // Names are matched with their case, and 0 is the answer for an unknown one; this is why an
    // entry with id 0 is refused below.
    EXPECT_EQ(registry.CommandIDForName("doc.quit"), 0);
    EXPECT_EQ(registry.NameForCommandID(42005), "Go.End");

    // One fault each: ids 0 and 65536 out of range, an id that is not whole, a missing name, a
    // wrong root, a document type with an entity, and a document cut short.
    const std::string bad[] = {
        "<cmdreg><cmd><name>X</name><id>0</id></cmd></cmdreg>",
        "<cmdreg><cmd><name>X</name><id>65536</id></cmd></cmdreg>",
        "<cmdreg><cmd><name>X</name><id>12.5</id></cmd></cmdreg>",
        "<cmdreg><cmd><id>12</id></cmd></cmdreg>",
        "<menudef/>",
        "<!DOCTYPE cmdreg [<!ENTITY n \"X\">]><cmdreg><cmd><name>&n;</name><id>7</id></cmd></cmdreg>",
        "<cmdreg><cmd>",
    };
    for (const std::string& text : bad) {
        std::string reason;
        EXPECT_FALSE(registry.LoadFromBuffer(text, true, &reason)) << text;
        EXPECT_FALSE(reason.empty()) << text;
        // The load was asked to replace the contents, yet the old entries are still there: a
        // document has to be read to its end before anything is dropped.
        EXPECT_EQ(registry.CommandIDForName("Doc.Open"), 39005) << text;
    }
    // Without replacing, later entries join the earlier ones.
    ASSERT_TRUE(registry.LoadFromBuffer("<cmdreg><cmd><name>Extra</name><id>7</id></cmd></cmdreg>", false));
    EXPECT_EQ(registry.CommandIDForName("Extra"), 7);
    EXPECT_EQ(registry.CommandIDForName("Doc.Open"), 39005);
}

// Writes a menu as text, one line per item with its id, a dash for a separator, and submenus two
// spaces deeper below their item, so a whole tree can be compared as one string.
std::string describe(const OSMenu& menu, const std::string& indent = "")
{
    std::string out;
    for (int32_t index = 0; index < menu.Size(); ++index) {
        const OSMenu::Item& item = *menu.GetItem(index);
        if (item.separator) {
            out += indent + "-\n";
            continue;
        }
        out += indent + qelcore::utility::UTF16to8(item.text) + " " + std::to_string(item.commandId) + "\n";
        if (item.subMenu)
            out += describe(*item.subMenu, indent + "  ");
    }
    return out;
}

TEST(MenusAndKeys, MenuDefinitionsBuildMenusWithIdsFromTheRegistryAndKeepOnlyThisSystemsItems)
{
    RegistryScope scope;
    // Covers the forms a definition can take: titles with a key before the equals sign, of which
    // the text after it is shown, ids given directly or by command name, and items limited to one
    // system.
    const char* const definition = R"xml(<menudef>
  <menu title="($$$/app/File=File)" id="39">
    <menuitem title="($$$/app/Open=Open...)" id="39005"/>
    <menu title="($$$/app/Recent=Recent)" menuid="3901"/>
    <separator os="win"/>
    <menuitem title="Quit" command="Doc.Quit" os="win"/>
    <menuitem title="Hidden" id="12" os="mac"/>
  </menu>
  <menu title="Window">
    <menuitem title="Sidebar" command="Pane.Sidebar"/>
    <menuitem title="Local" command="Named"/>
  </menu>
</menudef>)xml";
    OSMenuP menu = qelui::utility::CreateOSMenu();
    // The parser fills the menu passed to it. "Named" is absent from the registry, so its 77 can
    // come only from the table, while the "Doc" and "Pane" names need the function.
    const UI_XMLMenuParser parser(menu.get(), definition, {{"Named", 77}},
                                  [](std::string_view name) { return CommandRegistry::Get().CommandIDForName(name); });
    ASSERT_TRUE(parser.Succeeded()) << parser.GetError();
    // The item for "mac" is gone and those for "win" remain. "Recent" shows 0 because menuid does
    // not become the item's id; it serves the lookup by GetMenuForID.
    EXPECT_EQ(describe(*menu), "File 39\n"
                               "  Open... 39005\n"
                               "  Recent 0\n"
                               "  -\n"
                               "  Quit 105\n"
                               "Window 0\n"
                               "  Sidebar 50015\n"
                               "  Local 77\n");
    ASSERT_NE(parser.GetMenuForID(3901), nullptr);
    // The lookup returns the very submenu that hangs in the tree, second item of "File", so
    // filling it changes what the menu shows.
    EXPECT_EQ(parser.GetMenuForID(3901), menu->GetItemSubMenu(0)->GetItemSubMenu(1));

    // Any fault leaves the menu untouched.
    const std::string broken[] = {
        "<menudef><menu title=\"A\"><menuitem title=\"B\" command=\"Nobody\"/></menu></menudef>",
        "<menudef><menu title=\"A\"><menuitem title=\"B\" id=\"65536\"/></menu></menudef>",
        "<menudef><menu title=\"A\"><menuitem title=\"B\"/></menu></menudef>",
        "<menu title=\"A\"/>",
        "<menudef><menu title=\"A\">",
    };
    // A new menu for each text, so a size of 0 proves that nothing was added before the fault was
    // found. With neither table nor function given, "Nobody" cannot be resolved.
    for (const std::string& text : broken) {
        OSMenuP untouched = qelui::utility::CreateOSMenu();
        const UI_XMLMenuParser failed(untouched.get(), text);
        EXPECT_FALSE(failed.Succeeded()) << text;
        EXPECT_EQ(untouched->Size(), 0) << text;
    }
}

// States and commands asked of a table, as the command chain would answer.
TEST(MenusAndKeys, TheMenuBarAsksForStatesAsAMenuOpensAndPerformsTheChosenItem)
{
    OSMenuP menu = qelui::utility::CreateOSMenu();
    OSMenuP file = qelui::utility::CreateOSMenu();
    file->AppendItem(u"Open", 1);
    file->AppendItem(u"Close", 2);
    menu->AppendItem(u"File", file);
    menu->AppendItem(u"Loose", 9);
    // Enabled first, checked second. This table and the list below are captured by reference and
    // declared before the window, so they outlive the menus that use them.
    std::map<int32_t, std::pair<bool, bool>> states{{1, {true, false}}, {2, {false, false}}};
    std::vector<int32_t> performed;
    QMainWindow window;
    qelui::qt::ShowMenuBar(window, menu,
                           {[&](int32_t id, bool& enabled, bool& checked) {
                                // An id missing from the table gets a new entry with both values
                                // false, so it would show as disabled.
                                enabled = states[id].first;
                                checked = states[id].second;
                            },
                            [&](int32_t id) { performed.push_back(id); }});
    const QList<QAction*> top = window.menuBar()->actions();
    // "Loose" has no submenu and does not appear in the bar.
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0]->text(), "File");
    QMenu* shown = top[0]->menu();
    // Qt sends this signal just before a menu opens; sending it by hand refreshes the items
    // without putting a popup on the screen.
    emit shown->aboutToShow();
    QList<QAction*> items = shown->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());

    // The model and the states may change between openings.
    file->AppendItem(u"Save", 3);
    states[2] = {true, true};
    states[3] = {true, false};
    emit shown->aboutToShow();
    // The list is fetched again because the earlier copy does not include the item added since.
    items = shown->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[1]->isEnabled() && items[1]->isChecked());
    items[2]->trigger();
    EXPECT_EQ(performed, std::vector<int32_t>({3}));
}

// A menu that rebuilds itself when asked for the state of its first item, as the recent files do, dropping a file
// that has gone: each item shown carries the text of the command its id reaches.
TEST(MenusAndKeys, AMenuThatChangesWhileItsStatesAreAskedShowsItsItemsAsTheyEndUp)
{
    OSMenuP menu = qelui::utility::CreateOSMenu();
    OSMenuP recent = qelui::utility::CreateOSMenu();
    recent->AppendItem(u"b.kvl", 10001);
    recent->AppendItem(u"a.kvl", 10002);
    menu->AppendItem(u"Recent", recent);
    std::vector<int32_t> performed;
    QMainWindow window;
    qelui::qt::ShowMenuBar(window, menu,
                           {[&](int32_t id, bool&, bool&) {
                                if (id != 10001)
                                    return;
                                // Destroys the item whose state is being asked for and shrinks the
                                // menu from two items to one, so whoever walks the menu must not
                                // go on with an item or a count taken before the call.
                                recent->RemoveAllItems();
                                recent->AppendItem(u"a.kvl", 10001);
                            },
                            [&](int32_t id) { performed.push_back(id); }});
    QMenu* shown = window.menuBar()->actions().at(0)->menu();
    emit shown->aboutToShow();
    const QList<QAction*> items = shown->actions();
    ASSERT_EQ(items.size(), 1);
    // Id 10001 meant b.kvl when the opening began and means a.kvl now. Showing the old text would
    // make the item open another file than the one it names.
    EXPECT_EQ(items[0]->text(), "a.kvl");
    items[0]->trigger();
    EXPECT_EQ(performed, std::vector<int32_t>({10001}));
}

// Builds the key-down event that FindCommand takes; kKey_None with a character stands for a typed
// key, a code with character 0 for a key such as End.
qelui::ui::KeyboardEvent press(qelui::ui::KeyCode code, char16_t character, uint8_t modifiers)
{
    return qelui::ui::KeyboardEvent(qelui::ui::kKeyboardAction_Down, code, character, modifiers);
}

TEST(MenusAndKeys, KeyMapsBindRegisteredNamesAndLeaveOutWhatThisSystemCannotTake)
{
    RegistryScope scope;
    KeyCommandManager& keys = KeyCommandManager::Get();
    // Bindings left by other code in this process would otherwise answer in place of the map.
    keys.RemoveAllKeyMappings();
    const char* const map = R"(<keymap>
  <keycmd><cmd>Doc.Open</cmd><uchar>O</uchar><mod><cmdkey/></mod></keycmd>
  <keycmd><cmd>Go.End</cmd><key>37</key><mod/></keycmd>
  <keycmd><cmd>Pane.Sidebar</cmd><uchar>M</uchar><mod><cmdkey/><alt/><shift/></mod></keycmd>
  <keycmd><cmd>Go.Full</cmd><uchar>O</uchar><mod><cmdkey/><macctrlkey/></mod></keycmd>
  <keycmd><cmd>Nobody</cmd><uchar>N</uchar><mod><cmdkey/></mod></keycmd>
  <keycmd><cmd>Doc.Quit</cmd><key>99</key></keycmd>
  <keycmd><cmd>Pane.Next</cmd><uchar>`</uchar><mod><cmdkey/></mod></keycmd>
  <keycmd><cmd>Pane.Previous</cmd><uchar>`</uchar><mod><cmdkey/><shift/></mod></keycmd>
</keymap>)";
    // Starts at a value no count can have, so the comparison also proves that the loader wrote it.
    int32_t skipped = -1;
    ASSERT_TRUE(keys.LoadKeyMappingsFromBuffer(map, nullptr, &skipped));
    // Left out are Go.Full for its macctrlkey, Nobody for its unregistered name and Doc.Quit for
    // key 99. The load still succeeds, and the other five are bound.
    EXPECT_EQ(skipped, 3);
    using namespace qelui::ui;
    // Letters match in either case, but modifiers must match exactly: End with Shift finds
    // nothing. With Shift held, the backquote binding also answers to the tilde that the key then
    // types; a tilde without Shift finds nothing. Command 0 means no binding.
    const struct {
        KeyCode code;
        char16_t character;
        uint8_t modifiers;
        int32_t command;
    } cases[] = {
        {kKey_None, u'o', kModKey_Command, 39005},
        {kKey_None, u'O', kModKey_Command, 39005},
        {kKey_None, u'o', 0, 0},
        {kKey_End, 0, 0, 42005},
        {kKey_End, 0, kModKey_Shift, 0},
        {kKey_None, u'M', kModKey_Command | kModKey_Alt | kModKey_Shift, 50015},
        {kKey_None, u'M', kModKey_Command | kModKey_Alt, 0},
        {kKey_None, u'`', kModKey_Command, 50019},
        {kKey_None, u'~', kModKey_Command | kModKey_Shift, 50020},
        {kKey_None, u'`', kModKey_Command | kModKey_Shift, 50020},
        {kKey_None, u'~', kModKey_Command, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys.FindCommand(press(c.code, c.character, c.modifiers)), c.command)
            << c.code.GetValue() << " " << static_cast<int>(c.character) << " " << int(c.modifiers);

    std::string reason;
    // A wrong root fails the whole load and gives a reason, unlike a single entry that cannot be
    // used.
    EXPECT_FALSE(keys.LoadKeyMappingsFromBuffer("<menudef/>", &reason));
    EXPECT_FALSE(reason.empty());
    keys.RemoveAllKeyMappings();
}

}
}
