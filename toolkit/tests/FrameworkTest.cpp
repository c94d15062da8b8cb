// The application framework: the command chain, shortcuts, synthetic ids, activation listeners and the settings file.
#include "ToolkitTestSupport.h"

#include "platform/fileops/tests/support/FakeFileOperations.h"
#include "toolkit/kirn/app/App.h"
#include "toolkit/qelcore/proplist/PropListFile.h"
#include "toolkit/kirn/uisupport/KeyCommandManager.h"
#include "toolkit/kirn/uisupport/SyntheticCmdMgr.h"
#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelui/ui/UI_Dialog.h"
#include "toolkit/qelundo/Action.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace toolkit_tests {
namespace {

using namespace kirn::uisupport;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A handler that takes the commands it is given and logs every question it is asked.
class Handler : public CommandHandler {
public:
    // The log is kept by reference and shared with the other participants, which is what makes the
    // order between them visible. It must outlive the handler.
    Handler(std::string name, std::vector<std::string>& log, int32_t takes) : name_(std::move(name)), log_(log), takes_(takes) {}
    // Runs after the handler has logged itself and before it answers, which lets a test change the
    // chain while a walk is passing through it.
    std::function<void()> onCommand;

protected:
    // Logs before deciding, so a handler that declines shows up as well. False passes the command
    // on to whoever is next.
    bool DoHandleCommand(int32_t id) override
    {
        log_.push_back(name_);
        if (onCommand)
            onCommand();
        return id == takes_;
    }
    // Sets enabled even for an id it does not take, and returns false then. That lets a test see
    // whether the chain drops what a declining handler wrote. Nothing is logged, so log entries
    // from a Handler stand for commands alone.
    bool DoCommandEnabled(int32_t id, bool& enabled, bool& checked, std::u16string& text) override
    {
        enabled = true;
        return id == takes_;
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    int32_t takes_;
};

// One method serves both purposes: with outs it is asked about the state of a command, without it
// is told to perform it. The log tells them apart by "?" and "!".
class Attachment : public UnifiedDispatchCmdAttachment {
public:
    Attachment(std::string name, std::vector<std::string>& log, int32_t takes) : name_(std::move(name)), log_(log), takes_(takes) {}

protected:
    bool UnifiedDispatch(int32_t id, EnableOuts* outs) override
    {
        log_.push_back(name_ + (outs ? "?" : "!"));
        // The outs are written only for its own id, so that a command it declines keeps the state
        // and the text others give it.
        if (outs && id == takes_) {
            *outs->enabled = true;
            *outs->checked = true;
            *outs->displayText = u"Renamed";
        }
        return id == takes_;
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    int32_t takes_;
};

TEST(Framework, CommandsGoToAttachmentsThenTheCurrentHandlerThenTheApplication)
{
    std::vector<std::string> log;
    kirn::app::App app(u"FrameworkTest");
    app.AddAttachment(new Attachment("app-attachment", log, 3));
    auto current = std::make_unique<Handler>("current", log, 2);
    current->AddAttachment(new Attachment("attachment", log, 1));
    // Only registered here; the unique_ptr above still owns the handler. The end of the test
    // relies on its destructor taking it out of this slot.
    CommandHandlerBase::SetCurrentCommandHandler(current.get());

    // Each id is taken one step further along: 1 by the attachment of the current handler, 2 by
    // the handler itself, 3 by the attachment of the application. Nobody takes 4, so it visits all
    // three.
    for (int32_t id : {1, 2, 3, 4})
        CommandHandlerBase::CallCommandChain(id);
    EXPECT_EQ(log, std::vector<std::string>({"attachment!",                                       // 1
                                             "attachment!", "current",                            // 2
                                             "attachment!", "current", "app-attachment!",         // 3
                                             "attachment!", "current", "app-attachment!"}));      // 4: no one
    // The starting values are the opposite of what the attachment answers, so the results below
    // can only come from it.
    bool enabled = false;
    bool checked = false;
    std::u16string text = u"Old";
    EXPECT_TRUE(CommandHandlerBase::CallCommandEnabledChain(1, enabled, checked, text));
    EXPECT_TRUE(enabled && checked);
    EXPECT_EQ(text, u"Renamed");
    // The current handler sets enabled to true for 9 but does not take it; the chain must still
    // report false.
    EXPECT_FALSE(CommandHandlerBase::CallCommandEnabledChain(9, enabled, checked, text));
    EXPECT_FALSE(enabled);

    // A current handler that goes away is never asked again, not even by a chain walk under way.
    log.clear();
    // The parent would take 5, but current destroys it while that very command is being handled.
    // The walk must notice, skip it and go on to the application, whose attachment takes only 3,
    // so the call returns false.
    auto parent = std::make_unique<Handler>("parent", log, 5);
    current->SetParentHandler(parent.get());
    current->onCommand = [&] { parent.reset(); };
    EXPECT_FALSE(CommandHandlerBase::CallCommandChain(5));
    EXPECT_EQ(log, std::vector<std::string>({"attachment!", "current", "app-attachment!"}));
    EXPECT_EQ(current->GetParentHandler(), nullptr);
    current.reset();
    EXPECT_EQ(CommandHandlerBase::GetCurrentCommandHandler(), nullptr);
    log.clear();
    // With no current handler the walk starts at the application, and 3 still finds its taker.
    EXPECT_TRUE(CommandHandlerBase::CallCommandChain(3));
    EXPECT_EQ(log, std::vector<std::string>({"app-attachment!"}));
}

TEST(Framework, ShortcutsPerformEnabledCommandsThroughTheWindowsKeys)
{
    std::vector<std::string> log;
    kirn::app::App app(u"FrameworkTest");
    Handler handler("handler", log, 105);
    CommandHandlerBase::SetCurrentCommandHandler(&handler);
    // Maps the character Q with the command modifier to 105, the one id the handler takes. Qt's
    // Control key is what meets that modifier below.
    KeyCommandManager::Get().AddKeyMapping(105, qelui::ui::KeyboardCode(qelui::ui::KeyboardCode::kCharacterFlag | 'Q'),
                                           qelui::ui::kModKey_Command, 1);
    KeyCommandManager::Get().AddKeyMapping(106, qelui::ui::KeyboardCode(qelui::ui::kKey_F1), 0);
    boost::intrusive_ptr<OS_Window> window = shownWindow(100, 100);
    QTest::keyClick(widgetOf(*window), Qt::Key_Q, Qt::ControlModifier);
    // A single entry although the handler was also asked whether 105 is enabled, since it logs
    // commands only.
    EXPECT_EQ(log, std::vector<std::string>({"handler"}));
    // A key without its modifiers, and a mapped command that no one enables, do nothing.
    QTest::keyClick(widgetOf(*window), Qt::Key_Q);
    // F1 is mapped to 106, which the handler does not report as its own. Had the command been sent
    // all the same, the handler would have logged it before declining, so an unchanged log shows
    // it was never sent.
    QTest::keyClick(widgetOf(*window), Qt::Key_F1);
    EXPECT_EQ(log.size(), 1u);
    // The manager is shared by the whole process, so mappings left behind would reach later tests.
    KeyCommandManager::Get().RemoveAllKeyMappings();
    CommandHandlerBase::SetCurrentCommandHandler(nullptr);
}

// Keys typed into a dialog running modally perform no command, so that a shortcut cannot open a window over it;
// once it ended the shortcut works again.
TEST(Framework, ShortcutsDoNothingWhileADialogRunsModally)
{
    std::vector<std::string> log;
    kirn::app::App app(u"FrameworkTest");
    Handler handler("handler", log, 105);
    CommandHandlerBase::SetCurrentCommandHandler(&handler);
    KeyCommandManager::Get().AddKeyMapping(105, qelui::ui::KeyboardCode(qelui::ui::KeyboardCode::kCharacterFlag | 'L'),
                                           qelui::ui::kModKey_Command, 1);
    boost::intrusive_ptr<UI_Dialog> dialog(new UI_Dialog(nullptr, u"Dialog", PointF(100, 100), PointF(200, 120), false,
                                                         static_cast<UI_Node*>(nullptr), true, false, true, true, 0,
                                                         1));
    // Has to be queued before RunModal, which does not return until the dialog is closed; the
    // timer then fires inside the dialog's own event loop. The key goes first and the close
    // second, as otherwise the dialog would no longer be modal when the key arrives.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(widgetOf(*dialog), Qt::Key_L, Qt::ControlModifier);
        dialog->DefaultCloseCancel();
    });
    EXPECT_EQ(dialog->RunModal(), kDialogResponse_Cancel);
    EXPECT_TRUE(log.empty());
    // The mapping and the handler are the same as before, so the one entry now shows that it was
    // the modal dialog that kept the shortcut quiet, not a faulty mapping.
    boost::intrusive_ptr<OS_Window> window = shownWindow(100, 100);
    QTest::keyClick(widgetOf(*window), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(log, std::vector<std::string>({"handler"}));
    KeyCommandManager::Get().RemoveAllKeyMappings();
    CommandHandlerBase::SetCurrentCommandHandler(nullptr);
}

TEST(Framework, SyntheticIdsStartAtAMillionAndAreNeverGivenTwice)
{
    SyntheticCmdMgr& manager = SyntheticCmdMgr::Get();
    SyntheticCmdMgr::InitSyntheticCmdMgr(37000);
    // Reserves the ids first to first + 9. The next check allows more than the first synthetic id,
    // since the manager is shared and may have given ids out already.
    const int32_t first = manager.ReserveCmdRange(10);
    EXPECT_GE(first, SyntheticCmdMgr::kFirstSyntheticCmdID);
    EXPECT_TRUE(manager.IsSyntheticCmdID(first) && manager.IsSyntheticCmdID(first + 9));
    // A single id follows directly on the range: if first is 1000000, this one is 1000010 and
    // 1000011 is not yet synthetic.
    EXPECT_EQ(manager.ReserveCmd(), first + 10);
    EXPECT_FALSE(manager.IsSyntheticCmdID(first + 11));
    EXPECT_FALSE(manager.IsSyntheticCmdID(37000));
    // An answer of 0 means that nothing was reserved. It is given for an empty range and for one
    // that would run past the largest int32_t, as a count of that maximum does from an id above
    // zero.
    EXPECT_EQ(manager.ReserveCmdRange(0), 0);
    EXPECT_EQ(manager.ReserveCmdRange(std::numeric_limits<int32_t>::max()), 0);
}

// Keeps the statuses in the order heard, so a test can check both what was broadcast and how often
// it arrived.
class ActivationLog : public kirn::messaging::Listener<const kirn::app::AppActivationMessage&> {
public:
    void Listen(const kirn::app::AppActivationMessage& message) override { statuses.push_back(message.GetActivateStatus()); }
    std::vector<int32_t> statuses;
};

TEST(Framework, ListenersHearTheirBroadcastersUntilEitherGoes)
{
    kirn::app::App app(u"FrameworkTest");
    auto listener = std::make_unique<ActivationLog>();
    // Added twice on purpose: the single status recorded after one broadcast shows that a listener
    // is registered only once.
    app.GetAppActivationNotifier().AddListener(listener.get());
    app.GetAppActivationNotifier().AddListener(listener.get());
    app.GetAppActivationNotifier().BroadcastMessage(kirn::app::AppActivationMessage(kirn::app::AppActivationMessage::kDeactivated));
    EXPECT_EQ(listener->statuses, std::vector<int32_t>({1}));
    // The listener never unregisters by hand; destroying it must do so, or the next broadcast
    // would call into freed memory.
    listener.reset();
    EXPECT_EQ(app.GetAppActivationNotifier().GetListenerCount(), 0u);
    {
        kirn::app::AppActivationNotifier notifier;
        ActivationLog outliving;
        notifier.AddListener(&outliving);
    }
}

TEST(Framework, SettingsSurviveSaveAndReload)
{
    {
        // This application lives only within the inner braces. The one made afterwards shares its
        // name but none of its memory, so what it knows has to come from the file.
        kirn::app::App app(u"FrameworkTest");
        qelcore::proplist::PropList* settings = app.GetAppSettings();
        // A letter outside ASCII and quotation marks inside the value check that text is both
        // encoded and escaped on its way to the file and back.
        settings->SetStringValue("defaultWorkspaceName", u"W\u00f6rk \"space\"");
        settings->SetFloatValue("Telemetry.dataLimit", 0.1f);
        settings->SetBooleanValue("flag", true);
        settings->NewSubList("RecentDirs")->SetStringValue("OpenDocPath", u"/data");
        settings->NewSubList("PeliscaApp")->SetStringListValue("recent", {u"a.kvl", u"b.kvl"});
        settings->SetStringListValue("empty", {});
        app.SaveAppSettings();
    }
    kirn::app::App app(u"FrameworkTest");
    app.LoadAppSettings();
    float limit = 0;
    EXPECT_TRUE(app.GetAppSettings()->GetFloatValue("Telemetry.dataLimit", limit));
    // Compares exactly: 0.1 has no exact binary form, so the file must hold enough digits to give
    // back the very same float.
    EXPECT_EQ(limit, 0.1f);
    std::u16string path;
    EXPECT_TRUE(app.GetAppSettings()->GetSubList("RecentDirs")->GetStringValue("OpenDocPath", path));
    EXPECT_EQ(path, u"/data");
    // Comparing with a list built afresh covers the remaining keys, including the empty string
    // list, which must come back as present and empty. It also fails on keys that were not set.
    qelcore::proplist::PropList expected;
    expected.SetStringValue("defaultWorkspaceName", u"W\u00f6rk \"space\"");
    expected.SetFloatValue("Telemetry.dataLimit", 0.1f);
    expected.SetBooleanValue("flag", true);
    expected.NewSubList("RecentDirs")->SetStringValue("OpenDocPath", u"/data");
    expected.NewSubList("PeliscaApp")->SetStringListValue("recent", {u"a.kvl", u"b.kvl"});
    expected.SetStringListValue("empty", {});
    EXPECT_EQ(*app.GetAppSettings(), expected);
}

// The names in the folder that begin with the text: what a save leaves beside its file.
std::vector<std::string> namesBeginningWith(const std::filesystem::path& folder, const std::string& text)
{
    std::vector<std::string> names;
    // Looks into the folder itself, not its subfolders. Calling rfind with position 0 can match
    // only at the start of the name, which makes it a test for the prefix.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(text, 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// Settings, layouts and workspaces are saved as any file is: the new bytes synced before they take the old file's
// name, and the folder synced after, so that a power cut leaves one whole file. A failing sync is told and, before the
// rename, leaves the old file as it was.
TEST(Framework, APropertyListFileIsSyncedBeforeItReplacesTheOldOneAndItsFolderAfter)
{
    const std::filesystem::path file = std::filesystem::path(std::getenv("HOME")) / "synced.json";
    // Makes sure that the first round of the loop below really creates the file, also when an
    // earlier run left one. The second round then replaces it.
    std::filesystem::remove(file);
    qelcore::proplist::PropList list;
    list.SetStringValue("kept", u"first");
    // Splits the log at the rename: syncWritten must stand before it and sync after it. The log
    // "syncWritten", "rename", "sync" gives true and true; without a rename the second answer is
    // false.
    const auto stepsAround = [](const std::vector<std::string>& log) {
        const auto renamed = std::find(log.begin(), log.end(), "rename");
        const bool syncedBefore = std::find(log.begin(), renamed, "syncWritten") != renamed;
        const bool syncedAfter = renamed != log.end() && std::find(renamed, log.end(), "sync") != log.end();
        return std::make_pair(syncedBefore, syncedAfter);
    };
    for (const char* what : {"a new file", "a file replaced"}) {
        // New for each round, so that its log holds the steps of this one write only.
        platform::testing::FakeFileOperations files;
        qelcore::proplist::utils::WritePropListFile(file, list, files);
        EXPECT_EQ(stepsAround(files.log), std::make_pair(true, true)) << what;
        list.SetStringValue("kept", u"second");
    }
    const std::string before = readFile(file);
    const std::error_code ioError = std::make_error_code(std::errc::io_error);
    // The two steps lie on either side of the rename, which is why they leave different things
    // behind: a failed syncWritten stops the write before the old file is touched, a failed sync
    // comes when the new one has its name.
    for (const char* step : {"syncWritten", "sync"}) {
        platform::testing::FakeFileOperations failing;
        failing.failures[step] = {1, ioError};
        // A value of its own for each step, so a file that was replaced after all would differ
        // from before. The second string widens the ASCII name of the step character by character.
        list.SetStringValue("kept", std::u16string(u"after ") + std::u16string(step, step + std::strlen(step)));
        EXPECT_THROW(qelcore::proplist::utils::WritePropListFile(file, list, failing),
                     qelcore::filesupport::FileException)
            << step;
        // After a failed sync of the folder the old bytes can no longer be asked for, so only the
        // exception and the tidy folder are checked in that case.
        if (std::string(step) == "syncWritten") {
            EXPECT_EQ(readFile(file), before);
        }
        // The working file's name is the target's with a dot before it. It must be gone after
        // either failure, or each failed save would leave another one lying in the folder.
        EXPECT_EQ(namesBeginningWith(file.parent_path(), ".synced.json"), std::vector<std::string>{}) << step;
    }
}

// File operations whose files stop writing part way, as when the disk fills or the process is stopped.
void failWrites(platform::testing::FakeFileOperations& files)
{
    files.failures["write"] = {1000, std::make_error_code(std::errc::no_space_on_device)};
    // What a broken write leaves behind: the beginning of a list whose string and brace are never
    // closed. Were it to take the place of the settings, they could not be read.
    files.leaves["write"] = "{\"kept\": \"nnn";
}

TEST(Framework, AnInterruptedWriteLeavesTheOldSettingsWholeAndAnUnreadableFileIsSetAside)
{
    const std::filesystem::path file = std::filesystem::path(std::getenv("HOME")) / "settings.json";
    qelcore::proplist::PropList old;
    old.SetStringValue("kept", u"yes");
    // Written with the default file operations, so that there is a whole file for the failing
    // write to endanger.
    qelcore::proplist::utils::WritePropListFile(file, old);
    const std::string before = readFile(file);
    qelcore::proplist::PropList replacement;
    replacement.SetStringValue("kept", std::u16string(1000, u'n'));
    platform::testing::FakeFileOperations failing;
    failWrites(failing);
    EXPECT_THROW(qelcore::proplist::utils::WritePropListFile(file, replacement, failing), qelcore::filesupport::FileException);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(namesBeginningWith(file.parent_path(), ".settings.json"), std::vector<std::string>{});

    std::string reason;
    // The first three are well-formed JSON in a shape a property list does not take: a number in a
    // list, an array at the top and a null. The fourth breaks off after the colon, and the last is
    // not valid UTF-8.
    for (const char* bad : {"{\"a\": [1]}", "[1, 2]", "{\"a\": null}", "{\"a\": ", "\xff\xfe"}) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is read.
        std::ofstream(file, std::ios::trunc) << bad;
        // Starts as a filled copy so that the check below can tell that a rejected file leaves the
        // caller's list alone, neither emptied nor half overwritten.
        qelcore::proplist::PropList read = old;
        EXPECT_FALSE(qelcore::proplist::utils::ReadPropListFile(file, read, reason)) << bad;
        EXPECT_EQ(read, old) << bad;
    }
    kirn::app::App app(u"Unreadable");
    // Nothing has been saved under this name here, so the folder may not exist yet, and an
    // ofstream does not create one.
    std::filesystem::create_directories(app.GetAppSettingsFileName().parent_path());
    std::ofstream(app.GetAppSettingsFileName()) << "not json";
    // Has to be in place before the settings are loaded, since that is when the message is
    // written.
    CapturedLog log;
    app.LoadAppSettings();
    // A file that cannot be read does not stop the application: it starts with empty settings,
    // while the old bytes stay available under the name with ".unreadable" added, where the next
    // save does not overwrite them.
    EXPECT_TRUE(app.GetAppSettings()->IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(app.GetAppSettingsFileName().string() + ".unreadable"));
    EXPECT_EQ(log.Count("set aside as"), 1u);
}

// An action that counts what the undo history asks of it.
class CountingAction : public qelundo::Action {
public:
    // The text given here is only the name of the action; the "Undo " in front of it comes from
    // GetUndoDescription.
    CountingAction() : Action(false, false, u"Type") {}
    int undone = 0;
    int redone = 0;

protected:
    // Called by the base class only when Undo really has something to take back, so the counter
    // shows how many requests got through.
    void UndoSelf() override { ++undone; }
    void RedoSelf() override { ++redone; }
};

TEST(Framework, ActionsUndoAndRedoOnceEach)
{
    boost::intrusive_ptr<CountingAction> action(new CountingAction);
    // A new action counts as done already, so this Redo has nothing to do. The first Undo gets
    // through, the second finds it undone, and the last Redo gets through again: one of each.
    action->Redo();
    action->Undo();
    action->Undo();
    action->Redo();
    EXPECT_EQ(action->undone, 1);
    EXPECT_EQ(action->redone, 1);
    EXPECT_EQ(action->GetUndoDescription(), u"Undo Type");
}

}
}
