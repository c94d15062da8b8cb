// The clipboard and drag modules in process: typed strings, bytes, custom types, files and folders through the
// clipboard, lent receive data cleared after its call, released packages, and drags answered by the responder.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/ui/ReceiveDataProxy.h"

#include "toolkit/qelui/dialogs/DialogResponder.h"

#include <filesystem>

namespace qellua_tests {

namespace {

namespace fs = std::filesystem;

// Fills send data from Lua scripts, passes it through the clipboard or a drag, and checks from C++
// what comes back. SetUp loads the three modules into the globals S, R and T, on which the scripts
// in the tests depend. Clipboard tests read through new receive data, while drags are answered by
// a responder function installed in the toolkit. That responder outlasts a test body, so TearDown
// removes it before the base fixture goes down.
class DataTransferTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        Run("S = require 'qellua.datatransfer.OSSendData' R = require 'qellua.datatransfer.OSReceiveData' "
            "T = require 'qellua.datatransfer.OSDataTransfer'");
    }
    void TearDown() override
    {
        // The drag test's responder captures locals of the test body by reference, so it must not
        // stay installed once that body has ended, even after a failed check.
        qelui::dialogs::SetDialogResponder({});
        BindingsTest::TearDown();
    }
};

}

TEST_F(DataTransferTest, TextTypedStringsBytesAndCustomTypesGoThroughTheClipboard)
{
    // The Lua escapes \195\169 are the bytes C3 A9, the UTF-8 form expected below. The package is
    // released before anything is read, so the clipboard has to hold the data without it.
    Run(R"(
        T.RegisterCustomDataType('Vintar Cells')
        local s = S.NewClipboardSendData()
        s:PutText('h\195\169llo')
        s:PutAsString('vintar-rows', 'rows 1 2')
        s:PutAsString('Vintar Cells', 'cells')
        s:PutAsString('HTML Format', '<b>bold</b>')
        s:PutAsBytes('raw', 'ab\0cd')
        s:PutOnClipboard()
        s:Release()
        r = R.NewClipboardReceiveData()
    )");
    EXPECT_EQ(Eval("r:GetAsText()"), "h\xc3\xa9llo");
    EXPECT_EQ(Eval("r:GetAsString(S.DropUnicodeTextType)"), "h\xc3\xa9llo");
    EXPECT_EQ(Eval("r:GetAsString('vintar-rows')"), "rows 1 2");
    EXPECT_EQ(Eval("r:GetAsString('Vintar Cells')"), "cells");
    EXPECT_EQ(Eval("r:GetAsString('HTML Format')"), "<b>bold</b>");
    // HTML stored under the clipboard name is also found under its MIME name.
    EXPECT_EQ(Eval("r:GetAsString('text/html')"), "<b>bold</b>");
    // Five bytes went in, but reading them as a string stops at the zero byte: ab\0cd gives "ab".
    EXPECT_EQ(Eval("r:GetAsString('raw')"), "ab");
    EXPECT_EQ(Eval("r:DataAvailable('raw') and not r:DataAvailable('absent')"), "true");
    // Text is no file list: two empty arrays.
    EXPECT_EQ(Eval("(function(f, d) return #f .. ',' .. #d end)(r:GetAsFiles())"), "0,0");
    EXPECT_EQ(Eval("tostring(r):match('^OSReceiveData%(') ~= nil"), "true");
}

TEST_F(DataTransferTest, FilesAndFoldersComeBackApartInTheirOrder)
{
    const fs::path folder = fs::temp_directory_path() / "dropped";
    // Only the sub directory is created. The two .txt paths are not created here, yet they must
    // come back as files.
    fs::create_directories(folder / "sub");
    Run("folder = '" + folder.string() + "'");
    // The list has one URI per CRLF-ended line. The https entry must appear in neither result, and
    // b.txt stands before a.txt so that sorting would show.
    Run(R"(
        local s = S.NewSendData()
        s:PutAsString(S.DropFilesType, 'file://' .. folder .. '/b.txt\r\nfile://' .. folder .. '/sub\r\n' ..
                                       'https://example.com/x\r\nfile://' .. folder .. '/a.txt\r\n')
        s:PutOnClipboard()
        files, folders = R.NewClipboardReceiveData():GetAsFiles()
    )");
    EXPECT_EQ(Eval("table.concat(files, '|')"), folder.string() + "/b.txt|" + folder.string() + "/a.txt");
    EXPECT_EQ(Eval("table.concat(folders, '|')"), folder.string() + "/sub");
}

TEST_F(DataTransferTest, ReleasedPackagesAndClearedReceiveDataDoNothing)
{
    Run("s = S.NewSendData() s:Release()");
    // A released package returns no values at all, not nil: select('#') would count a nil as 1,
    // and the sum would no longer be 0.
    EXPECT_EQ(Eval("select('#', s:PutText('x')) + select('#', s:DoDragAndDrop(1)) + select('#', s:PutOnClipboard())"), "0");
    EXPECT_EQ(Eval("tostring(s):match('^OSSendData%(') ~= nil"), "true");

    // Data lent for one callback: the proxy the script kept answers nothing afterwards, and collecting it frees
    // nothing (the sanitizer would see a stack object freed).
    qelui::datatransfer::OSReceiveData lent({{"text/plain;charset=utf-8", {'h', 'i'}}});
    qellua::datatransfer::ReceiveDataProxy* proxy = nullptr;
    // The proxy is left on the Lua stack for the script and also handed out through the last
    // argument, because the native side needs it later to cut the link.
    qellua::datatransfer::PushReceiveDataProxy(L, &lent, &proxy);
    lua_setglobal(L, "kept");
    EXPECT_EQ(Eval("kept:GetAsText()"), "hi");
    qellua::datatransfer::ClearProxyPointer(proxy);
    EXPECT_EQ(Eval("select('#', kept:GetAsText()) + select('#', kept:DataAvailable('x')) + select('#', kept:GetAsFiles())"), "0");
    Run("kept = nil collectgarbage()");
}

TEST_F(DataTransferTest, DragsAreAnsweredByTheResponderWithinTheAllowedEffects)
{
    // The responder reads answer and accepted by reference, so each drag below can change them
    // without installing it again.
    std::vector<int32_t> allowed;
    int32_t answer = 0;
    bool accepted = true;
    qelui::dialogs::SetDialogResponder([&](const qelui::dialogs::DialogRequest& request) {
        allowed.push_back(request.effects);
        qelui::dialogs::DialogAnswer reply;
        reply.accepted = accepted;
        reply.response = answer;
        return reply;
    });
    Run("s = S.NewSendData() s:PutText('dragged')");
    // Copy plus move is 5, which contains 4, so the first drag returns 4. The second drag allows
    // only 1, and 4 is not in it, so the result is 0.
    answer = 4;
    EXPECT_EQ(Eval("s:DoDragAndDrop(S.DropEffectCopy + S.DropEffectMove)"), "4");
    // An effect the drag does not allow, or none at all, is refused.
    EXPECT_EQ(Eval("s:DoDragAndDrop(S.DropEffectCopy)"), "0");
    // Both bits of 5 are within 13 (8 + 4 + 1), yet the result is 0: an answer that combines two
    // effects is not accepted.
    answer = 5;
    EXPECT_EQ(Eval("s:DoDragAndDrop(13)"), "0");
    // Effect 1 is allowed this time, but an answer that is not accepted still yields 0.
    accepted = false;
    answer = 1;
    EXPECT_EQ(Eval("s:DoDragAndDrop(1)"), "0");
    // The responder is asked on each of the four drags, also those that end in 0, and sees the
    // allowed effects unchanged.
    EXPECT_EQ(allowed, (std::vector<int32_t>{5, 1, 13, 1}));
    Run("T.SetDefaultCursorSupport(false)");
    EXPECT_FALSE(qelui::datatransfer::GetDefaultCursorSupport());
    // The setting is held outside the Lua state, so it is put back for the tests that follow.
    Run("T.SetDefaultCursorSupport(true)");
}

}
