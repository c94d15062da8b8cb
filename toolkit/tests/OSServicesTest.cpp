// Operating-system services: menus picked by keys, the clipboard in process, drops to the node under the mouse,
// dialogs answered by the responder, URL launching and monitors.
#include "ToolkitTestSupport.h"

#include "toolkit/kirn/uisupport/Alert.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/datatransfer/DataTransfer.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/dialogs/DialogResponder.h"
#include "toolkit/qelui/utility/LaunchURL.h"
#include "toolkit/qelui/utility/OSMenu.h"
#include "toolkit/qelui/utility/OS_MonitorInfo.h"

#include <QApplication>
#include <QMimeData>
#include <QTimer>

#include <gtest/gtest.h>

namespace toolkit_tests {
namespace {

using namespace qelui::datatransfer;
using namespace qelui::dialogs;
using qelui::utility::OSMenuP;

// Types the keys into the menu once it is up.
void typeIntoMenu(std::vector<Qt::Key> keys, std::function<void()> first = {})
{
    // The popup calls block until the menu closes, so the keys are queued beforehand and the zero
    // timer fires from the menu's own event loop. Both arguments are captured by value because
    // this function has returned by then.
    QTimer::singleShot(0, [keys, first] {
        if (first)
            first();
        // The popup is looked up again for each key, so no pointer to it is held from one key to
        // the next.
        for (Qt::Key key : keys)
            QTest::keyClick(QApplication::activePopupWidget(), key);
    });
}

TEST(OSServices, MenusPickedByKeysGiveTheIdAndEscapeGivesZero)
{
    OSMenuP menu = qelui::utility::CreateOSMenu();
    menu->AppendItem(u"One", 11);
    menu->AppendSeparator();
    // The item is disabled through the value that AppendItem returned for it.
    menu->SetItemEnabled(menu->AppendItem(u"Two", 22), false);
    menu->AppendItem(u"Three", 33);
    // Separators count as items, and positions start at zero.
    EXPECT_EQ(menu->Size(), 4);
    EXPECT_TRUE(menu->IsItemSeparator(1));

    boost::intrusive_ptr<OS_Window> window = shownWindow(200, 100);
    // The first Down lands on "One". The second passes over the separator and the disabled "Two"
    // and lands on "Three", so Return gives 33.
    typeIntoMenu({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    EXPECT_EQ(qelui::utility::UI_DoPopupMenu(menu, window.get(), RectF(10, 10, 0, 0)), 33);
    // A dismissed menu gives 0, so an item with that id couldn't be told from no choice.
    typeIntoMenu({Qt::Key_Escape});
    EXPECT_EQ(qelui::utility::UI_DoContextMenu(menu, window.get(), PointF(5, 5)), 0);
    // The node may go away while its menu is up.
    boost::intrusive_ptr<UI_SubView> node = childView(*window, RectF(0, 0, 50, 50));
    // The local reference is dropped while the menu is up, so the call gets a plain pointer that
    // is valid when it starts and dangling when it returns.
    UI_SubView* raw = node.get();
    // Runs before the keys are sent: the window's reference and the local one both go, and the
    // pick must still come back as 11.
    typeIntoMenu({Qt::Key_Down, Qt::Key_Return}, [&] {
        window->DeleteChildren();
        node.reset();
    });
    EXPECT_EQ(qelui::utility::UI_DoContextMenu(menu, raw, PointF(5, 5)), 11);
    menu->RemoveItemID(11);
    // With "One" gone, position 0 is the separator, which has no text.
    EXPECT_EQ(menu->GetItemText(0), u"");
    EXPECT_EQ(menu->Size(), 3);
}

TEST(OSServices, ClipboardRoundTripsTextCustomTypesAndLocalFiles)
{
    {
        OSSendData data;
        data.PutText(u"gr\u00fc\u00dfe");
        data.PutAsString(u"vintar-rows", u"rows 1 2");
        // The sender goes out of scope right after this, so what was put on the clipboard mustn't
        // depend on it.
        data.PutOnClipboard();
    }
    std::unique_ptr<OSReceiveData> received(NewClipboardReceiveData());
    EXPECT_TRUE(received->DataAvailable(kUnicodeTextType));
    EXPECT_EQ(received->GetAsText(), u"gr\u00fc\u00dfe");
    EXPECT_EQ(received->GetAsString(u"vintar-rows"), u"rows 1 2");
    // A type that was never put there is reported as absent, even though another custom type is
    // present.
    EXPECT_FALSE(received->DataAvailable(u"vintar-cells"));
    std::vector<qelcore::filesupport::File> files;
    std::vector<qelcore::filesupport::Dir> folders;
    received->GetAsFiles(files, folders);
    // Plain text on the clipboard isn't taken for a list of files.
    EXPECT_TRUE(files.empty() && folders.empty());

    // HOME has to be set, as a path can't be built from the null that getenv gives otherwise.
    const std::filesystem::path home = std::getenv("HOME");
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the list is read back.
    std::ofstream(home / "a file.txt") << "x";
    // Four lines with one trap each: an escaped space that must be decoded, a comment and a web
    // address that must be skipped, and a directory that belongs with the folders. That leaves one
    // file and one folder.
    const std::string list = "file://" + (home / "a%20file.txt").string() + "\r\n# a comment\r\nhttps://example.com/x\r\n"
                             "file://" + home.string() + "\r\n";
    OSSendData data;
    data.PutAsBytes(kFilesType, std::vector<uint8_t>(list.begin(), list.end()));
    data.PutOnClipboard();
    // A new receiver is made for the new content, and the unique pointer frees the old one.
    received.reset(NewClipboardReceiveData());
    received->GetAsFiles(files, folders);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Path(), home / "a file.txt");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].Path(), home);
}

TEST(OSServices, DropsReachTheNodeUnderTheMouseOrTheNearestAboveThatTakesThem)
{
    boost::intrusive_ptr<OS_Window> window = shownWindow(200, 200);
    boost::intrusive_ptr<UI_SubView> target = childView(*window, RectF(50, 50, 100, 100));
    boost::intrusive_ptr<UI_SubView> inner = childView(*target, RectF(10, 10, 20, 20));
    std::vector<std::string> seen;
    // The function is set on the middle node. The inner one lies on top of it but takes no drops,
    // so events over it must climb one level.
    SetDropFunction(target.get(), [&](UI_Node*, DropPhase phase, const OSReceiveData* data, const PointF& at, int32_t) {
        // Each call leaves one string: the phase number, the x position cut to an integer, and the
        // text, or "-" without data.
        seen.push_back(std::to_string(phase) + " " + std::to_string(static_cast<int>(at.x)) + " " +
                       (data ? qelcore::utility::UTF16to8(data->GetAsText()) : "-"));
        return kDropEffect_Copy;
    });
    QMimeData mime;
    mime.setText("dropped");
    QDragEnterEvent enter(QPoint(65, 65), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the widget and handled before the call returns, so the result can be read
    // from the event at once.
    QApplication::sendEvent(widgetOf(*window), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(70, 70), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widgetOf(*window), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The source offers copy and move; the effect returned by the function decides which one is
    // reported back.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // Positions are relative to the node that takes the drop, which starts at 50: 65 becomes 15
    // and 70 becomes 20. Relative to the inner node they would be 5 and 10.
    EXPECT_EQ(seen, std::vector<std::string>({"0 15 dropped", "3 20 dropped"}));
    // Outside any node that takes drops, nothing is told and the drop is refused.
    QDropEvent elsewhere(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widgetOf(*window), &elsewhere);
    EXPECT_FALSE(elsewhere.isAccepted());
    EXPECT_EQ(seen.size(), 2u);
}

TEST(OSServices, TheResponderAnswersFileDialogsAlertsAndTheInputBox)
{
    std::vector<DialogRequest> asked;
    SetDialogResponder([&](const DialogRequest& request) {
        asked.push_back(request);
        DialogAnswer answer;
        // Everything but the folder chooser is accepted, so one responder covers both outcomes.
        answer.accepted = request.kind != DialogKind::ChooseFolder;
        // The same answer goes to every kind of request, and each dialog takes the parts it needs.
        answer.paths = {u"/data/one.kvl", u"/data/two.kvl"};
        answer.response = kirn::uisupport::Alert::kResponseNo;
        answer.text = u"typed";
        return answer;
    });
    OS_FileOpenDialog open(nullptr, {{u"Telemetry", u"kvl"}}, kFileDialog_Open | kFileDialog_MultipleFiles);
    open.SetWindowTitle(u"Open");
    open.SetDefaultDirectory(qelcore::filesupport::Dir(std::filesystem::path("/data")));
    ASSERT_TRUE(open.RunModal());
    EXPECT_EQ(open.GetFiles().size(), 2u);
    // With several files chosen, the single-file getter gives the first.
    EXPECT_EQ(open.GetFile().Path(), "/data/one.kvl");
    OS_FileSaveAsDialog save(nullptr, {}, u"run.kvl", kFileDialog_Save);
    EXPECT_TRUE(save.RunModal());
    OS_FolderChooserDialog folder(nullptr, 0);
    EXPECT_FALSE(folder.RunModal());
    EXPECT_EQ(kirn::uisupport::Alert::Show(kirn::uisupport::Alert::kTypeYesNo, kirn::uisupport::Alert::kIconQuestion,
                                           u"Title", u"Message"),
              kirn::uisupport::Alert::kResponseNo);
    std::u16string text = u"initial";
    EXPECT_TRUE(SimpleInputBox(nullptr, u"Name", u"Enter a name", text, 1, nullptr, 1, 0, 0, 1, 3));
    // The answer "typed" comes back as "typ": the text is cut to three characters although nobody
    // typed it into the box.
    EXPECT_EQ(text, u"typ");
    // The responder refers to the local list, so it is removed before the test ends.
    SetDialogResponder({});

    // Requests are recorded in the order of the calls: open, save, folder, alert, input box. The
    // assertion stops the test before a missing one is indexed.
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0].kind, DialogKind::OpenFile);
    EXPECT_EQ(asked[0].folder, u"/data");
    EXPECT_EQ(asked[0].filters.at(0).extension, u"kvl");
    EXPECT_EQ(asked[1].name, u"run.kvl");
    EXPECT_EQ(asked[3].message, u"Message");
    EXPECT_EQ(asked[3].alertType, kirn::uisupport::Alert::kTypeYesNo);
    // The input box passes its starting text in the field that a save dialog uses for the proposed
    // name.
    EXPECT_EQ(asked[4].name, u"initial");
}

// Each extension of a filter's list is a pattern of its own; a save under a bare name gets the filter's first
// extension; a save answered without a dialog has the first filter chosen.
TEST(OSServices, FiltersTakeEachExtensionOfTheirListAndABareNameSavedGetsTheFirst)
{
    // Lists are split at semicolons, spaces around an entry are trimmed and blank entries dropped,
    // so " rdp ; trace;" gives two patterns and the suffix "rdp". A "*" anywhere takes over the
    // whole list: "kvl;*" gives just "*" and no suffix is added.
    const struct {
        const char16_t* extension;
        std::vector<std::u16string> patterns;
        const char16_t* saved;
    } cases[] = {
        {u"kvl", {u"*.kvl"}, u"/data/run.kvl"},
        {u"kvl;rdp;trace", {u"*.kvl", u"*.rdp", u"*.trace"}, u"/data/run.kvl"},
        {u" rdp ; trace;", {u"*.rdp", u"*.trace"}, u"/data/run.rdp"},
        {u";;html", {u"*.html"}, u"/data/run.html"},
        {u"*", {u"*"}, u"/data/run"},
        {u"", {u"*"}, u"/data/run"},
        {u"kvl;*", {u"*"}, u"/data/run"},
    };
    for (const auto& c : cases) {
        // The second filter is there to show that its extension doesn't leak into the result for
        // the first.
        const std::vector<FileFilter> filters{{u"Files", c.extension}, {u"Other", u"lua"}};
        const std::string what = qelcore::utility::UTF16to8(c.extension);
        EXPECT_EQ(FilterPatterns(filters.front()), c.patterns) << what;
        EXPECT_EQ(WithDefaultSuffix(u"/data/run", filters.front()), c.saved) << what;
        // A name that already has an extension is left alone, even if the filter doesn't list that
        // extension.
        EXPECT_EQ(WithDefaultSuffix(u"/data/run.old", filters.front()), u"/data/run.old") << what;
    }

    SetDialogResponder([](const DialogRequest&) {
        DialogAnswer answer;
        answer.accepted = true;
        answer.paths = {u"/data/plain"};
        return answer;
    });
    OS_FileSaveAsDialog save(nullptr, {{u"Telemetry", u"kvl"}}, u"run", kFileDialog_Save);
    EXPECT_TRUE(save.RunModal());
    SetDialogResponder({});
    EXPECT_EQ(save.GetFile().Path(), "/data/plain.kvl");
}

TEST(OSServices, OnlyWebAddressesAreLaunched)
{
    std::vector<std::u16string> launched;
    // The launcher is replaced by a recorder, so the test starts no browser.
    qelui::utility::SetURLLauncher([&](const std::u16string& url) { launched.push_back(url); });
    CapturedLog log;
    for (const char16_t* url : {u"https://example.com/a?b=c", u"http://localhost:7934/", u"mailto:someone@example.com"})
        EXPECT_TRUE(qelui::utility::OpenURLInDefaultBrowser(url)) << qelcore::utility::UTF16to8(url);
    // Refused are local files and paths, a relative address, a script, a web address without a
    // host, a foreign scheme and an address with a leading space. The scheme alone doesn't decide.
    for (const char16_t* url : {u"file:///etc/passwd", u"/bin/sh", u"relative/page.html", u"javascript:alert(1)",
                                u"https:///nohost", u"smb://server/share", u" https://example.com/", u""})
        EXPECT_FALSE(qelui::utility::OpenURLInDefaultBrowser(url)) << qelcore::utility::UTF16to8(url);
    qelui::utility::SetURLLauncher({});
    // Just the three accepted addresses got as far as the launcher.
    EXPECT_EQ(launched.size(), 3u);
    // Each refusal is logged, one entry for each of the eight addresses.
    EXPECT_EQ(log.Count("Refused to open the address"), 8u);
}

TEST(OSServices, ARectanglesMonitorIsTheOneItOverlapsMostElseThePrimary)
{
    const qelui::utility::OS_MonitorInfo info;
    ASSERT_GE(info.GetMonitorCount(), 1);
    qelcore::geom::Rect32 primary;
    qelcore::geom::Rect32 found;
    // Index 0 is taken as the primary monitor, and both lookups by rectangle below are compared
    // with it.
    ASSERT_TRUE(info.GetMonitorRect(0, primary));
    // Valid indices run from 0 to the count minus one; both neighbours of that range give false.
    EXPECT_FALSE(info.GetMonitorRect(info.GetMonitorCount(), found));
    EXPECT_FALSE(info.GetMonitorRect(-1, found));
    // Far outside any desktop, the rectangle overlaps no monitor, so the lookup succeeds with the
    // primary one instead of failing.
    ASSERT_TRUE(info.GetMonitorRectFromRect({-100000, -100000, 10, 10}, found));
    EXPECT_EQ(found, primary);
    ASSERT_TRUE(info.GetMonitorRectFromRect({primary.left + 1, primary.top + 1, 5, 5}, found));
    EXPECT_EQ(found, primary);
}

}
}
