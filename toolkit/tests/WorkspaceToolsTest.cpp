// The layout manager's folders, the tools tab and the console panel, and the application's workspace accessors.
#include "toolkit/tests/WorkspaceTestSupport.h"
#include "ToolkitTestSupport.h"

#include "platform/fileops/tests/support/FakeFileOperations.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/uisupport/SyntheticCmdMgr.h"
#include "toolkit/kirn/uisupport/WorkspacesCmdAttachment.h"
#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelcore/console/Command.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/dialogs/DialogResponder.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"
#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"
#include "toolkit/qelworkspace/sharedui/ToolsTab.h"
#include "toolkit/qelworkspace/workspace/Manager.h"

#include <QBuffer>
#include <QLineEdit>
#include <QTest>

#include <fstream>

namespace toolkit_tests {
namespace {

using qelworkspace::sharedui::ConsolePanel;
using qelworkspace::sharedui::Tool;
using qelworkspace::sharedui::ToolMap;
using qelworkspace::sharedui::ToolPictureButton;
using qelworkspace::sharedui::ToolsTab;

// Two built-in layouts: "Default" with a frame of A and B, "Empty" with an empty frame.
class Provider : public BuiltInWorkspaceProviderBase {
public:
    // The names are appended in a fixed order, Default before Empty, and what the caller already
    // holds is kept. The tests compare the manager's name list and the menu items in this order.
    void GetWorkspaceNames(std::vector<std::u16string>& names) const override { names.insert(names.end(), {u"Default", u"Empty"}); }
    // A null result tells the caller that the name belongs to no built-in layout. The comparison
    // is exact, so " default" would not be known here; matching of look-alikes has to happen
    // before this call.
    std::unique_ptr<WorkspaceBuilder> BuildWorkspace(const std::u16string& name, Workspace* workspace) override
    {
        if (name != u"Default" && name != u"Empty")
            return nullptr;
        auto builder = std::make_unique<WorkspaceBuilder>(workspace);
        builder->AddWindow(name == u"Default" ? FrameBuilder({"A", "B"}) : FrameBuilder(), Rect32(10, 10, 300, 200), u"");
        return builder;
    }
};

// The manager is handed pointers to the workspace and the provider, so both are declared before it
// and destroyed after it. Nothing is cleaned up at the end: the files a run writes stay in the
// folders until the next ManagerRun is built.
struct ManagerRun {
    ScriptRun run{"window 300 200\ntype A\ntype B\ntype C\n"};
    Provider provider;
    workspaceutils::WorkspaceDirs dirs = workspaceutils::GetWorkspaceDirs(u"ManagerTest");
    Manager manager{&run.GetWorkspace(), dirs, &provider};

    // The manager already exists when this body runs, but it has not been initialized. Emptying
    // the folders at this point keeps layouts of an earlier test, which used the same
    // "ManagerTest" name, from being picked up by Initialize.
    ManagerRun()
    {
        for (const auto* dir : {&dirs.saved, &dirs.modified, &dirs.lastUsed})
            std::filesystem::remove_all(dir->Path());
        dirs = workspaceutils::GetWorkspaceDirs(u"ManagerTest");
    }
    std::string Tree() const
    {
        const std::string printed = const_cast<ScriptRun&>(run).Printed();
        return printed.substr(0, printed.find(' ', printed.find(' ') + 1));
    }
};

// The printed panel IDs show whether panels were rebuilt. They grow through the whole run and are
// not reused: A and B start as 1 and 2, C becomes 3, and each switch or restore numbers its panels
// anew. The number after the rectangle is the ID of one of the frame's panels, as 10 is that of C
// in the last layout.
TEST(WorkspaceManager, LayoutsAreSavedRestoredSwitchedDeletedAndListed)
{
    ManagerRun m;
    // With empty folders there is no last layout to bring back, so the built-in Default is built.
    m.manager.Initialize();
    EXPECT_EQ(m.manager.GetCurrentWorkspaceName(), u"Default");
    EXPECT_EQ(m.run.Printed(), "frame - 0 0 300 200 1 A:1 B:2\n");
    WorkspaceUtils::CreateOrReanimateTab(&m.run.GetWorkspace(), "C");
    ASSERT_TRUE(m.manager.SaveWorkspaceAs(u"Mine/../x \u00e9"));
    // The slashes, the dots and the two UTF-8 bytes of the accented letter are percent-encoded
    // while the space stays. A name like this one therefore cannot lead out of the folder of saved
    // layouts.
    EXPECT_TRUE(std::filesystem::exists(m.dirs.saved.Path() / "Mine%2F%2E%2E%2Fx %C3%A9.json"));
    EXPECT_EQ(m.manager.GetWorkspaceNames(), (std::vector<std::u16string>{u"Default", u"Empty", u"Mine/../x \u00e9"}));
    // An empty name would give an empty file name, so it is refused.
    EXPECT_FALSE(m.manager.SaveWorkspaceAs(u""));

    // Switching keeps how a layout was left; restoring goes back to its saved form.
    ASSERT_TRUE(m.manager.SwitchToWorkspace(u"Empty"));
    // A layout whose frame has no panels prints as a proxy, without a rectangle or IDs.
    EXPECT_EQ(m.run.Printed(), "proxy -\n");
    // This B gets ID 4 and makes Empty differ from its built-in form. The change is not saved by
    // name, only kept when the manager switches away.
    WorkspaceUtils::CreateOrReanimateTab(&m.run.GetWorkspace(), "B");
    ASSERT_TRUE(m.manager.SwitchToWorkspace(u"Default"));
    // C is missing because it was saved under the other name, which became the current layout with
    // that save. Default itself was never changed, so it comes back with A and B alone, now 5 and
    // 6.
    EXPECT_EQ(m.run.Printed(), "frame - 0 0 300 200 5 A:5 B:6\n");
    ASSERT_TRUE(m.manager.SwitchToWorkspace(u"Empty"));
    // The B added before the switch is back as 7, which shows that the layout was kept as it was
    // left.
    EXPECT_EQ(m.run.Printed(), "frame - 0 0 300 200 7 B:7\n");
    ASSERT_TRUE(m.manager.RestoreWorkspace(u"Empty"));
    EXPECT_EQ(m.run.Printed(), "proxy -\n");
    ASSERT_TRUE(m.manager.RestoreWorkspace(u"Mine/../x \u00e9"));
    // The saved form still has C, which was open when the layout was saved. The three panels take
    // the next free IDs, 8 to 10.
    EXPECT_EQ(m.run.Printed(), "frame - 0 0 300 200 10 A:8 B:9 C:10\n");
    EXPECT_FALSE(m.manager.RestoreWorkspace(u"Nothing"));

    EXPECT_FALSE(m.manager.DeleteWorkspace(u"Default"));
    EXPECT_TRUE(m.manager.DeleteWorkspace(u"Mine/../x \u00e9"));
    // The first call removed the layout, so the same name is now unknown and the second call
    // fails.
    EXPECT_FALSE(m.manager.DeleteWorkspace(u"Mine/../x \u00e9"));
    EXPECT_EQ(m.manager.GetWorkspaceNames().size(), 2u);
}

TEST(WorkspaceManager, TheLayoutAtExitComesBackAtStartAndAnUnreadableOneGivesTheDefault)
{
    {
        // The inner scope ends the first run completely before a second one reads the folders. The
        // second run is put together by hand, because another ManagerRun would empty the folders
        // and with them the layout to be brought back.
        ManagerRun m;
        m.manager.Initialize();
        ASSERT_TRUE(m.manager.SaveWorkspaceAs(u"Kept"));
        // Panel 1 is A. Closing it after the save makes the layout at exit differ from the saved
        // "Kept", so the check below can tell which of the two came back.
        WorkspaceUtils::CloseTab(&m.run.GetWorkspace(), m.run.GetWorkspace().FindTabPanel(1));
        ASSERT_TRUE(m.manager.Terminate());
    }
    ScriptRun run("window 300 200\ntype A\ntype B\n");
    Provider provider;
    Manager manager(&run.GetWorkspace(), workspaceutils::GetWorkspaceDirs(u"ManagerTest"), &provider);
    manager.Initialize();
    EXPECT_EQ(manager.GetCurrentWorkspaceName(), u"Kept");
    // A new run numbers from 1 again, so B is now 1. The closed A is not forgotten: it is kept as
    // a hidden entry of the layout.
    EXPECT_EQ(run.Printed(), "frame - 0 0 300 200 1 B:1\nhidden - A\n");

    // The file is overwritten after a good start, and the same manager is then initialized a
    // second time. It must fall back to Default instead of keeping "Kept", and say so once in the
    // log.
    std::ofstream(workspaceutils::GetWorkspaceDirs(u"ManagerTest").lastUsed.Path() / "LastUsed.json") << "{ not json";
    CapturedLog log;
    manager.Initialize();
    EXPECT_EQ(manager.GetCurrentWorkspaceName(), u"Default");
    EXPECT_EQ(log.Count("LastUsed.json unreadable"), 1u) << log.Text();
    // The workspace is the same one as before, so the numbering goes on after B:1 with 2 and 3.
    EXPECT_EQ(run.Printed(), "frame - 0 0 300 200 2 A:2 B:3\n");
}

// The submenu of layouts: save, restore and delete by a name from the input box, and a switch per layout item.
TEST(WorkspaceManager, TheWorkspacesSubmenuSavesRestoresDeletesAndSwitchesThroughTheManager)
{
    using kirn::uisupport::PlatformMenuHelper;
    using kirn::uisupport::WorkspacesCmdAttachment;
    ManagerRun m;
    m.manager.Initialize();
    qelui::utility::OSMenuP bar = qelui::utility::CreateOSMenu();
    qelui::utility::OSMenuP window = qelui::utility::CreateOSMenu();
    qelui::utility::OSMenuP workspaces = qelui::utility::CreateOSMenu();
    // 35118 saves, 35119 deletes and 35120 restores. The attachment below takes them in the order
    // save, restore, delete, so the last two are swapped there.
    for (int32_t id : {35118, 35119, 35120})
        workspaces->AppendItem(u"fixed", id);
    window->AppendItem(u"Workspaces", workspaces);
    bar->AppendItem(u"Window", window);
    // The submenu is found by a command it contains, not by its title, and the search goes down
    // from the menu bar through the Window menu.
    qelui::utility::OSMenu* found = kirn::uisupport::GetWorkspaceSubMenu(35120, bar.get());
    ASSERT_EQ(found, workspaces.get());
    // The helper fills the submenu with one item per layout and asks this callback for as many
    // command IDs as it needs, so that they cannot clash with the fixed commands.
    PlatformMenuHelper helper(found, &m.manager,
                              [](int32_t count) { return kirn::uisupport::SyntheticCmdMgr::Get().ReserveCmdRange(count); });
    WorkspacesCmdAttachment attachment(&m.run.GetWorkspace(), &m.manager, &helper, 35118, 35120, 35119, 0, u"Default");
    // The fixed commands take indexes 0 to 2 and the layouts begin at 4, so index 3 is passed
    // over. Reading the menu anew at each call shows what the helper has made of it by then.
    auto names = [&] {
        std::vector<std::u16string> shown;
        for (int32_t index = 4; index < workspaces->Size(); ++index)
            shown.push_back(workspaces->GetItemText(index));
        return shown;
    };
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Default", u"Empty"}));
    const int32_t defaultID = workspaces->GetItemID(4);
    EXPECT_GE(defaultID, kirn::uisupport::SyntheticCmdMgr::kFirstSyntheticCmdID);
    bool enabled = false;
    bool checked = false;
    std::u16string text;
    ASSERT_TRUE(attachment.DoCommandEnabled(defaultID, enabled, checked, text));
    // The item of the layout in use is checked, and it can still be chosen.
    EXPECT_TRUE(enabled && checked);
    ASSERT_TRUE(attachment.DoCommandEnabled(35119, enabled, checked, text));
    // Delete is off while there are only built-in layouts, which cannot be deleted. It is on
    // further down, once "Mine" has been saved.
    EXPECT_FALSE(enabled);
    // A command that is not one of the attachment's own is answered with false, which leaves it to
    // others.
    EXPECT_FALSE(attachment.DoCommandEnabled(1, enabled, checked, text));

    std::u16string typed;
    std::vector<std::u16string> proposed;
    // The responder stands in for the user: an empty typed text cancels the box, and anything else
    // is entered and accepted. It refers to local variables, so it must be taken out again before
    // the test returns.
    qelui::dialogs::SetDialogResponder([&](const qelui::dialogs::DialogRequest& request) {
        proposed.push_back(request.name);
        qelui::dialogs::DialogAnswer answer;
        answer.accepted = !typed.empty();
        answer.text = typed;
        return answer;
    });
    typed = u"Mine";
    ASSERT_TRUE(attachment.DoHandleCommand(35118));
    EXPECT_EQ(m.manager.GetCurrentWorkspaceName(), u"Mine");
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Default", u"Empty", u"Mine"}));
    // The menu was updated for the new layout, but Default kept its command ID. A stored ID thus
    // goes on meaning the same layout.
    EXPECT_EQ(workspaces->GetItemID(4), defaultID);
    ASSERT_TRUE(attachment.DoCommandEnabled(35119, enabled, checked, text));
    EXPECT_TRUE(enabled);

    // An item switches; restoring proposes the default name; a cancelled box changes nothing.
    ASSERT_TRUE(attachment.DoHandleCommand(workspaces->GetItemID(5)));
    EXPECT_EQ(m.manager.GetCurrentWorkspaceName(), u"Empty");
    typed.clear();
    // A cancelled box still counts as a handled command. Had the proposed name been used in spite
    // of the cancel, the current layout would now be Default.
    ASSERT_TRUE(attachment.DoHandleCommand(35120));
    EXPECT_EQ(proposed.back(), u"Default");
    EXPECT_EQ(m.manager.GetCurrentWorkspaceName(), u"Empty");
    typed = u"Mine";
    // "Mine" is deleted while Empty is in use, so the layout to delete comes from the typed name
    // and need not be the current one.
    ASSERT_TRUE(attachment.DoHandleCommand(35119));
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Default", u"Empty"}));
    qelui::dialogs::SetDialogResponder({});
}

// A name no layout has, deleting a built-in layout and saving under a built-in name are refused with an alert that
// names it; the layout and the names stay, and the built-in layout is still what restoring it gives.
TEST(WorkspaceManager, TheWorkspacesSubmenuRefusesNamesNoLayoutHasAndBuiltInNames)
{
    using kirn::uisupport::WorkspacesCmdAttachment;
    ManagerRun m;
    m.manager.Initialize();
    // There is no menu helper here, so the commands are handled without a submenu to update.
    WorkspacesCmdAttachment attachment(&m.run.GetWorkspace(), &m.manager, nullptr, 35118, 35120, 35119, 0, u"Default");
    // Names are compared without regard to case or to white space at either end, and the alert
    // shows the layout's own spelling: " eMPTY " is answered with "Empty". A name that matches
    // nothing is repeated as it was typed.
    const struct {
        int32_t command;
        const char16_t* typed;
        const char16_t* alert;
    } cases[] = {
        {35118, u"Default", u"\"Default\" is the name of a built-in workspace. Choose another name."},
        {35118, u"default", u"\"Default\" is the name of a built-in workspace. Choose another name."},
        {35118, u" Default", u"\"Default\" is the name of a built-in workspace. Choose another name."},
        {35118, u"Default ", u"\"Default\" is the name of a built-in workspace. Choose another name."},
        {35120, u"Nowhere", u"There is no workspace named \"Nowhere\"."},
        {35119, u"Nowhere", u"There is no workspace named \"Nowhere\"."},
        {35119, u"Empty", u"The built-in workspace \"Empty\" cannot be deleted."},
        {35119, u" eMPTY ", u"The built-in workspace \"Empty\" cannot be deleted."},
    };
    for (const auto& c : cases) {
        // C is not part of the built-in Default. With it open, a layout that was rebuilt or
        // replaced by a refused command would print differently.
        WorkspaceUtils::CreateOrReanimateTab(&m.run.GetWorkspace(), "C");
        const std::string layout = m.run.Printed();
        std::vector<std::u16string> alerts;
        qelui::dialogs::SetDialogResponder([&](const qelui::dialogs::DialogRequest& request) {
            qelui::dialogs::DialogAnswer answer;
            answer.accepted = true;
            answer.text = c.typed;
            // The input box and the alert both arrive at this responder. Only alerts are
            // collected, so the comparison below also fails if a refusal is told twice.
            if (request.kind == qelui::dialogs::DialogKind::Alert)
                alerts.push_back(request.message);
            return answer;
        });
        const std::string what = qelcore::utility::UTF16to8(c.typed);
        EXPECT_TRUE(attachment.DoHandleCommand(c.command)) << what;
        qelui::dialogs::SetDialogResponder({});
        EXPECT_EQ(alerts, std::vector<std::u16string>{c.alert}) << what;
        EXPECT_EQ(m.run.Printed(), layout) << what;
        EXPECT_EQ(m.manager.GetCurrentWorkspaceName(), u"Default") << what;
        EXPECT_EQ(m.manager.GetWorkspaceNames(), (std::vector<std::u16string>{u"Default", u"Empty"})) << what;
        // Restoring checks that the refused command has not changed what Default stands for. It
        // also removes C, so the next case starts from the built-in layout again.
        ASSERT_TRUE(m.manager.RestoreWorkspace(u"Default")) << what;
        const std::string restored = m.run.Printed();
        EXPECT_TRUE(restored.find(" A:") != std::string::npos && restored.find(" C:") == std::string::npos)
            << what << ": " << restored;
    }
    // The manager refuses by itself too, so the rule does not depend on the menu's check. The tab
    // character before the second name is ignored like a space.
    EXPECT_FALSE(m.manager.SaveWorkspaceAs(u"Default"));
    EXPECT_FALSE(m.manager.SaveWorkspaceAs(u"\tDEFAULT"));
    EXPECT_FALSE(m.manager.RestoreWorkspace(u"Nowhere"));
}

// The files of a folder whose names begin with a dot: what a staged write leaves behind.
std::vector<std::string> hiddenFiles(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    // The iterator throws if the folder does not exist, so a missing folder cannot pass for one
    // without leftovers.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.')
            names.push_back(entry.path().filename().string());
    return names;
}

// A command whose layout file cannot be written, the disk full or the folder read-only, is told once with the file
// and the system's reason, however often the disk refuses; nothing is left beside the layouts, the names and the
// layout in use stay. A failed write that no command asked for (the layout kept at exit) is not told by the next one.
TEST(WorkspaceManager, ALayoutFileACommandCannotWriteIsToldOnceWithTheFileAndTheReason)
{
    using kirn::uisupport::WorkspacesCmdAttachment;
    // Each row names the file operation that fails and the error it gives. On the full disk a file
    // can be created but not written, while on the read-only one the creation itself fails, so the
    // two stop at different steps of a save.
    const struct {
        const char* disk;
        const char* failing;
        std::errc error;
    } disks[] = {
        {"full", "write", std::errc::no_space_on_device},
        {"read-only", "createExclusive", std::errc::read_only_file_system},
    };
    for (const auto& disk : disks) {
        // Both ways a command writes a layout are tried on each disk, four runs in all: saving
        // under a new name, and switching, which first keeps the layout being left.
        for (const bool saveAs : {true, false}) {
            const std::string what = std::string(disk.disk) + (saveAs ? ", save as" : ", switch");
            ManagerRun m;
            m.manager.Initialize();
            WorkspaceUtils::CreateOrReanimateTab(&m.run.GetWorkspace(), "C");
            platform::testing::FakeFileOperations files;
            files.failures[disk.failing] = {1000, std::make_error_code(disk.error)};
            // This second manager works on the same workspace and folders but writes through the
            // failing operations. The first one has already set up Default with working ones, so
            // the failure is met only by the command under test.
            Manager manager(&m.run.GetWorkspace(), m.dirs, &m.provider, 0, files);
            qelui::utility::OSMenuP workspaces = qelui::utility::CreateOSMenu();
            for (int32_t id : {35118, 35119, 35120})
                workspaces->AppendItem(u"fixed", id);
            kirn::uisupport::PlatformMenuHelper helper(workspaces.get(), &manager, [](int32_t count) {
                return kirn::uisupport::SyntheticCmdMgr::Get().ReserveCmdRange(count);
            });
            WorkspacesCmdAttachment attachment(&m.run.GetWorkspace(), &manager, &helper, 35118, 35120, 35119, 0,
                                               u"Default");
            std::vector<std::u16string> alerts;
            std::u16string typed = u"Mine";
            qelui::dialogs::SetDialogResponder([&](const qelui::dialogs::DialogRequest& request) {
                qelui::dialogs::DialogAnswer answer;
                answer.accepted = true;
                answer.text = typed;
                if (request.kind == qelui::dialogs::DialogKind::Alert)
                    alerts.push_back(request.message);
                return answer;
            });
            // Saving as "Mine" writes to the folder of saved layouts. Switching away from Default
            // writes the layout as it was left to the folder of modified ones.
            const std::filesystem::path file =
                saveAs ? m.dirs.saved.Path() / "Mine.json" : m.dirs.modified.Path() / "Default.json";
            const std::string reason = std::make_error_code(disk.error).message();
            // The command counts as handled although its write fails; the failure reaches the user
            // through the alert and not through the result.
            EXPECT_TRUE(attachment.DoHandleCommand(saveAs ? 35118 : workspaces->GetItemID(5))) << what;
            EXPECT_EQ(alerts, std::vector<std::u16string>{qelcore::utility::UTF8to16(
                                  "\"" + file.string() + "\" could not be saved: " + reason + ".")})
                << what;
            EXPECT_FALSE(std::filesystem::exists(file)) << what;
            for (const auto* dir : {&m.dirs.saved, &m.dirs.modified})
                EXPECT_EQ(hiddenFiles(dir->Path()), std::vector<std::string>{}) << what;
            EXPECT_EQ(manager.GetWorkspaceNames(), (std::vector<std::u16string>{u"Default", u"Empty"})) << what;
            // A failed save leaves Default as the current layout. A failed switch still goes to
            // Empty, and what is lost is only the kept form of Default.
            EXPECT_EQ(manager.GetCurrentWorkspaceName(), saveAs ? u"Default" : u"Empty") << what;

            // Terminate has to write the layout at exit and fails on the same disk, which it
            // reports by its result alone. The restore that follows writes nothing, so any alert
            // it raised could only come from that earlier failure.
            alerts.clear();
            typed = u"Default";
            EXPECT_FALSE(manager.Terminate()) << what;
            EXPECT_TRUE(attachment.DoHandleCommand(35120)) << what;
            EXPECT_EQ(alerts, std::vector<std::u16string>{}) << what << ": restoring writes nothing";
            qelui::dialogs::SetDialogResponder({});
        }
    }
}

TEST(WorkspaceManager, ALookAlikeOfABuiltInNameStandsForTheBuiltInLayout)
{
    ManagerRun m;
    m.manager.Initialize();
    // "Mine" differs from Default by having C, so each pass of the loop has to change the layout
    // twice: to the built-in one by its look-alike name, and back.
    WorkspaceUtils::CreateOrReanimateTab(&m.run.GetWorkspace(), "C");
    ASSERT_TRUE(m.manager.SaveWorkspaceAs(u"Mine"));
    for (const char16_t* typed : {u"default", u" Default", u"DEFAULT "}) {
        const std::string what = qelcore::utility::UTF16to8(typed);
        EXPECT_TRUE(m.manager.IsBuiltInWorkspace(typed)) << what;
        EXPECT_TRUE(m.manager.HasWorkspace(typed)) << what;
        ASSERT_TRUE(m.manager.RestoreWorkspace(typed)) << what;
        // The current name is the layout's own spelling and not the typed one, so later
        // comparisons with it need no folding.
        EXPECT_EQ(m.manager.GetCurrentWorkspaceName(), u"Default") << what;
        const std::string restored = m.run.Printed();
        EXPECT_TRUE(restored.find(" A:") != std::string::npos && restored.find(" C:") == std::string::npos)
            << what << ": " << restored;
        ASSERT_TRUE(m.manager.RestoreWorkspace(u"Mine")) << what;
    }
    // Only case and outer white space are overlooked. A longer name that begins with a built-in
    // one is a name of its own, and "mine" resembles only a saved layout, not a built-in one.
    EXPECT_FALSE(m.manager.IsBuiltInWorkspace(u"Default layout"));
    EXPECT_FALSE(m.manager.IsBuiltInWorkspace(u"mine"));
    EXPECT_EQ(m.manager.GetWorkspaceNames(), (std::vector<std::u16string>{u"Default", u"Empty", u"Mine"}));
}

TEST(WorkspaceManager, FileNamesStandForNamesOneToOne)
{
    EXPECT_EQ(WorkspaceFileName(u"Plain name_1-2"), "Plain name_1-2");
    // Escaping the dots keeps this name from meaning the parent folder.
    EXPECT_EQ(WorkspaceFileName(u".."), "%2E%2E");
    // The percent sign must be escaped as well. Otherwise a layout called "%2E" and one called "."
    // would share a file.
    EXPECT_EQ(WorkspaceFileName(u"a%b"), "a%25b");
    // An empty result means that the name cannot have a file: 201 characters are too many, and a
    // lone surrogate, as in the next check, has no UTF-8 form.
    EXPECT_EQ(WorkspaceFileName(std::u16string(201, u'x')), "");
    EXPECT_EQ(WorkspaceFileName(std::u16string(1, char16_t(0xD800))), "");
}

// The local references end with this function, so the returned pointer is good only while the tab
// and the map keep the button. With neither a resource manager nor an image cache the button has
// no picture, which does not matter for activation and placing.
ToolPictureButton* addTool(ToolsTab& tab, ToolMap& map, int32_t id, const std::string& image = "tool")
{
    const boost::intrusive_ptr<Tool> tool(new Tool(id, u"Tool", image));
    const boost::intrusive_ptr<ToolPictureButton> button(new ToolPictureButton(id, tool, nullptr, nullptr, true));
    map.AddButtonToToolTab(button, &tab);
    return button.get();
}

TEST(WorkspaceTools, OneToolIsActiveAndTheRowHoldsSeparatorsTheOptionsViewAndThePopup)
{
    ManagerRun m;
    m.manager.Initialize();
    const boost::intrusive_ptr<ToolsTab> tab(new ToolsTab(&m.manager, &m.run.GetWorkspace(), nullptr, "Tools", u"Tools"));
    ToolMap map;
    ToolPictureButton* first = addTool(*tab, map, 7);
    tab->AddSeparator();
    ToolPictureButton* second = addTool(*tab, map, 9);
    int changes = 0;
    second->NotifyWhenChanged([&](const qelui::controls::MessageT&) { ++changes; });
    // Minus one stands for no tool, and it is the state until a button is clicked or activated.
    EXPECT_EQ(tab->GetActiveToolID(), -1);
    second->SimulateClick();
    // The second click hits the tool that is already active. It neither switches it off nor sends
    // another change, so the count stays at 1.
    second->SimulateClick();
    EXPECT_EQ(tab->GetActiveToolID(), 9);
    EXPECT_EQ(second->GetValue(), 1);
    EXPECT_EQ(changes, 1);
    map.GetToolButtonFromToolID(7)->ActivateButton();
    EXPECT_EQ(tab->GetActiveToolID(), 7);
    EXPECT_EQ(tab->GetPreviouslyActiveToolID(), 9);
    // With one button on and the other off the sum is 1, so activating the first tool has also
    // switched off the second.
    EXPECT_EQ(first->GetValue() + second->GetValue(), 1);
    EXPECT_EQ(map.GetToolButtonFromToolID(8), nullptr);

    tab->SetToolWidthHeight(20, 30);
    // A width of -1 leaves the width as it was: the buttons below are still 20 wide.
    tab->SetToolWidthHeight(-1, 30);
    const boost::intrusive_ptr<qelui::ui::UI_SubView> options(new qelui::ui::UI_SubView);
    tab->SetToolOptionsView(options, -1);
    // The row is 400 by 40. The first tool starts at 4 and ends at 24, and the separator lies in
    // the 10 before the second, which ends at 54. The popup, 150 wide, ends 4 before the right
    // edge and so starts at 246. The options view, given the width -1, fills what is left from 60
    // to 246, which is 186. Tools and popup are centred in height: (40 - 30) / 2 is 5 and (40 -
    // 22) / 2 is 9.
    tab->UI_SetLocalRectF(RectF(0, 0, 400, 40));
    EXPECT_EQ(qRect(qelcore::geom::RoundOutwards(first->UI_GetLocalRectF(true))), QRect(4, 5, 20, 30));
    EXPECT_EQ(qRect(qelcore::geom::RoundOutwards(second->UI_GetLocalRectF(true))), QRect(34, 5, 20, 30));
    EXPECT_EQ(qRect(qelcore::geom::RoundOutwards(tab->GetWorkspacePopup()->UI_GetLocalRectF(true))), QRect(246, 9, 150, 22));
    EXPECT_EQ(qRect(qelcore::geom::RoundOutwards(options->UI_GetLocalRectF(true))), QRect(60, 0, 186, 40));
    std::vector<Point32> snaps;
    tab->DoGetSnapSizes(snaps);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0].y, 38);

    // The popup lists the layouts; choosing one switches to it.
    qelui::controls::UI_Popup* popup = tab->GetWorkspacePopup();
    ASSERT_EQ(popup->CountItems(), 2);
    EXPECT_EQ(popup->GetValueString(), u"Default");
    popup->SetValueString(u"Empty");
    // The value was set from code, so the change message is sent explicitly, as a user's choice
    // would do it. The tab reacts to the message by switching the layout.
    qelui::controls::UI_TestingSupport::SendControlValueChangeMessage(popup);
    EXPECT_EQ(m.manager.GetCurrentWorkspaceName(), u"Empty");
    tab->SetWorkspacePopupWidth(200);
    EXPECT_EQ(tab->GetWorkSpacePopupWidth(), 200);
}

TEST(WorkspaceTools, ToolPicturesComeFromTheResourcesByState)
{
    auto* resources = qelui::ui::UI_NodeManager::Get()->GetResourceManager();
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    // Only the picture for the on state is added. The button puts its state after the base name,
    // so "hammer" with the value 1 looks for "hammer_on", while the base name itself stays the
    // same.
    resources->AddResource(u"hammer_on", "png", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const boost::intrusive_ptr<ToolPictureButton> button(new ToolPictureButton(
        1, new Tool(1, u"Hammer", "hammer"), resources, qelui::ui::UI_NodeManager::Get()->GetVellamImageResourceCache(), true));
    EXPECT_EQ(button->UI_GetToolTip(), u"Hammer");
    button->SetValue(1);
    EXPECT_EQ(button->GetImageBaseName(), "hammer");
    // The window lives only inside this lambda, and the grabbed image outlasts it. The picture is
    // 6 by 4 in a button of 20 by 20, so it covers the pixel at 10, 10 only if it is centred or
    // stretched, not if it is drawn from the corner.
    const QImage drawn = [&] {
        const auto window = shownWindow(20, 20);
        window->ChildPushBack(button);
        button->UI_SetLocalRectF(RectF(0, 0, 20, 20));
        return grab(*window);
    }();
    EXPECT_EQ(QColor(drawn.pixel(10, 10)), QColor(Qt::red));
}

class Echo : public qelcore::console::Command {
public:
    using Command::Command;
    // The text is what follows the command's name, without the spaces between them. The answer
    // goes to whichever console is current, so a console must exist when the command runs.
    void Execute(const std::u16string& text) override
    {
        ConsolePanel::GetInstance()->PostBuffer("heard " + qelcore::utility::UTF16to8(text) + "\n");
    }
};

TEST(WorkspaceConsole, KeepsTheLastLinesAndRunsCommandsFromItsCommandLine)
{
    EXPECT_EQ(ConsolePanel::GetInstance(), nullptr);
    ScriptRun run("window 300 200\n");
    run.GetWorkspace().RegisterTabCreator(std::make_unique<ConsolePanel::TabCreator>());
    WorkspaceUtils::ToggleTabState(&run.GetWorkspace(), ConsolePanel::GetTabType(), false);
    ConsolePanel* console = ConsolePanel::GetInstance();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetTabType(), "ConsolePanel");
    // A click into its command line makes the console the focused panel.
    run.GetWorkspace().SetFocusedTabPanel(nullptr);
    auto* field = run.Script().GetView().HostWidgetOf(console)->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->clearFocus();
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(run.GetWorkspace().GetFocusedTabPanel(), console);

    console->PostBuffer("part");
    // Posts are joined until a line break ends the line: "part" and "ial" become one line. The
    // unfinished "thi" is held back and is not yet among the lines.
    console->PostBuffer("ial\nsecond\nthi");
    EXPECT_EQ(console->GetLines(), (std::deque<std::string>{"partial", "second"}));
    std::string many;
    for (int i = 0; i < 10005; ++i)
        many += std::to_string(i) + '\n';
    // The held "thi" joins the first number to make "thi0". With the two lines before it that is
    // 10007 lines, of which the oldest seven are dropped: "partial", "second", "thi0" and "1" to
    // "4". What stays is "5" to "10004", 10000 lines.
    console->PostBuffer(many);
    EXPECT_EQ(console->GetLines().size(), ConsolePanel::kMaxLines);
    EXPECT_EQ(console->GetLines().front(), "5");
    EXPECT_EQ(console->GetLines().back(), "10004");

    qelcore::console::CommandRegistry::Get().RegisterCommand(
        u"echo", u"echo - repeats", [](const std::u16string& name, const std::u16string& description) {
            return std::make_unique<Echo>(name, description);
        });
    console->ExecuteCommandLine(u"echo  one two");
    console->ExecuteCommandLine(u"  nosuch thing");
    // A command line of spaces alone adds neither an echo nor an error, or the last four lines
    // would be shifted. The echo of the others keeps their spaces as typed, while the command's
    // name is found without them.
    console->ExecuteCommandLine(u"   ");
    const auto& lines = console->GetLines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"> echo  one two", "heard one two", ">   nosuch thing", "Unknown command: nosuch"}));
    // The registry is shared by the whole process, so the command is taken out before the test
    // ends.
    qelcore::console::CommandRegistry::Get().UnregisterCommand(u"echo");

    // The console toggled away is gone: nothing takes posts any more.
    WorkspaceUtils::ToggleTabState(&run.GetWorkspace(), ConsolePanel::GetTabType(), false);
    // A closed panel is destroyed only when the pending events are delivered. Until then the
    // instance could still be the old console.
    toolkit::workspacescript::DeliverPendingEvents();
    EXPECT_EQ(ConsolePanel::GetInstance(), nullptr);

    // Of two consoles the newer takes the posts; when it goes, the older does.
    std::istringstream two("load " + layoutFile(splitOf(false, 0.5f, frameOf({"ConsolePanel"}), frameOf({"ConsolePanel"}))) + '\n');
    ASSERT_EQ(run.Script().Run(two), 0);
    ConsolePanel* newer = ConsolePanel::GetInstance();
    ASSERT_NE(newer, nullptr);
    ASSERT_TRUE(WorkspaceUtils::CloseTab(&run.GetWorkspace(), newer));
    toolkit::workspacescript::DeliverPendingEvents();
    ConsolePanel* older = ConsolePanel::GetInstance();
    ASSERT_NE(older, nullptr);
    // Looking the panel up by its ID proves that the older console is still part of the workspace
    // and not a leftover of the closed one.
    EXPECT_EQ(run.GetWorkspace().FindTabPanel(older->GetID()), older);
}

TEST(WorkspaceApp, TheApplicationGivesItsWorkspaceManagerAndProvider)
{
    class Application : public kirn::app::App {
    public:
        Application() : App(u"WorkspaceAppTest") {}

    protected:
        // The application asks for its built-in layouts through this hook, so overriding it is
        // enough to give the manager the two test layouts.
        std::unique_ptr<BuiltInWorkspaceProviderBase> CreateWorkspaceProvider() override { return std::make_unique<Provider>(); }
    };
    Application app;
    // The workspace does not come with the application: it exists only between InitWorkspace and
    // TerminateWorkspace.
    EXPECT_EQ(app.GetWorkspace(), nullptr);
    app.InitWorkspace();
    ASSERT_NE(app.GetWorkspace(), nullptr);
    ASSERT_NE(app.GetWorkspaceManager(), nullptr);
    ASSERT_NE(app.GetWorkspaceProvider(), nullptr);
    EXPECT_EQ(app.GetWorkspaceManager()->GetCurrentWorkspaceName(), u"Default");
    EXPECT_NE(app.GetWorkspace()->GetMainTopLevelWindow()->GetWindowNode(), nullptr);
    app.TerminateWorkspace();
    // The folder is found by the name given to the application's constructor, and ending the
    // workspace writes the layout at exit there.
    EXPECT_TRUE(std::filesystem::exists(workspaceutils::GetWorkspaceDirs(u"WorkspaceAppTest").lastUsed.Path() / "LastUsed.json"));
    EXPECT_EQ(app.GetWorkspace(), nullptr);
    // What the workspace left to be destroyed later is dealt with while the application still
    // exists.
    toolkit::workspacescript::DeliverPendingEvents();
}

}
}
