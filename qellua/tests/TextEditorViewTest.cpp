// The code editor view module: its numbers, its views placed in windows, the scripts' notification functions, keys
// between the editor and the key commands, and views that outlive their windows.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/testing/WindowInput.h"
#include "qellua/ui/TextEditorView.h"
#include "qellua/ui/WrapperFactory.h"

#include "qeltexteditor/ScintillaMessages.h"
#include "toolkit/editing/EditingComponent.h"
#include "toolkit/kirn/uisupport/CommandHandler.h"
#include "toolkit/kirn/uisupport/KeyCommandManager.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <vector>

namespace qellua_tests {
namespace {

using qellua::ui::HookedTextEditor;
namespace sci = qeltexteditor::sci;

// Gives each test a shown window, known to scripts as root, and the Lua function placed, which
// creates a view, hangs its host node into root and sets its rectangle. The native helpers then
// reach the editor behind a Lua global, so a test can act on one side and check the other.
class TextEditorView : public BindingsTest {
protected:
    void SetUp() override
    {
        // The base comes first because everything below needs the Lua state L.
        BindingsTest::SetUp();
        window_.reset(new qelui::ui::OS_Window);
        window_->UI_SetLocalRectF(qelui::ui::RectF(0, 0, 640, 480));
        window_->UI_Show(true);
        qellua::ui::LuaControlWrapperFactory(window_, L);
        lua_setglobal(L, "root");
        Run("te = require 'qellua.qelTextEditor' RectF32 = require 'vellam.RectF32' "
            "ColorRGBA = require 'vellam.ColorRGBA' "
            "function placed(l, t, w, h) local v = te.newTextEditor() root:ChildPushBack(v:GetAsNode()) "
            "v:UI_SetLocalRectF(RectF32.new(l, t, w, h)) return v end");
    }
    // Takes the window and its editors down while the Lua state is still open, since an editor may
    // have script functions bound to it.
    void TearDown() override
    {
        // Tests that drop the window themselves leave the pointer null, so its children can't be
        // deleted without this check.
        if (window_)
            window_->DeleteChildren();
        window_.reset();
        // Events still waiting after the window is gone are handled before the state closes.
        QApplication::processEvents();
        BindingsTest::TearDown();
    }

    // The global must hold a text editor view, because the userdata is cast without a type check;
    // a value that is no userdata gives null. The result is a bare pointer, good only as long as
    // the view keeps its editor, so fetch it again after the global is replaced.
    HookedTextEditor* EditorOf(const char* global)
    {
        lua_getglobal(L, global);
        auto* view = static_cast<qellua::ui::TextEditorView*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return view ? view->editor.get() : nullptr;
    }
    static QWidget* WidgetOf(HookedTextEditor* editor) { return static_cast<QWidget*>(editor->GetView()->GetWidget()); }
    // A press and release as the window system gives them: with Ctrl the text is the control character.
    static void Key(QWidget* widget, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // sendEvent delivers directly to the widget and returns when it is handled. The events can
        // therefore live on the stack, and the result can be checked right after Key returns.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(widget, &release);
    }

    // Null after a test has released the window early; the fixture's TearDown allows for that.
    boost::intrusive_ptr<qelui::ui::OS_Window> window_;
};

TEST_F(TextEditorView, TheModuleHoldsItsMethodsAndTheStandInsNumbers)
{
    Run("local methods = 0 for _, v in pairs(debug.getregistry()['qellua.qelTextEditorView']) do "
        "  if type(v) == 'function' then methods = methods + 1 end end "
        "assert(methods == 88, 'methods and __gc: ' .. methods) "
        "assert(type(debug.getregistry()['qellua.qelTextEditorDocument']) == 'table') "
        "assert(qelTextEditorView == te and te.HandleModified == 'HandleModified') "
        "local standIn = dofile('" PROFILER_SCRIPTS "/tests/standins/qellua/qelTextEditor.lua') "
        "local constants = 0 "
        "for k, v in pairs(te) do if type(v) ~= 'function' then constants = constants + 1 "
        "  assert(standIn[k] == v, k .. ': the stand-in has ' .. tostring(standIn[k]) .. ', the module ' .. tostring(v)) end end "
        "for k, v in pairs(standIn) do assert(te[k] == v, k .. ' is not the module\\'s') end "
        "assert(constants == 98, 'constants: ' .. constants) "
        "assert(te.StyleNumber_VULD_OFFSET == 10 and te.StyleNumber_CALLTIP == 38 and te.NotifyCode_HOTSPOTRELEASECLICK == 26)");
}

TEST_F(TextEditorView, TwoViewsInAWindowKeepTheirOwnTextStylesAndSquiggles)
{
    // The current indicator and its value are set before the fill, because the component applies a
    // fill to whichever indicator is current. Only the fragment view gets a squiggle. Colorize
    // runs before any style is read, since GetStyleAt returns what the lexer has stored.
    Run("vertex = placed(0, 0, 300, 200) fragment = placed(300, 0, 300, 200) "
        "for _, v in ipairs({vertex, fragment}) do v:SetLexer(te.Lexer_VULD) v:SetLexerWordList(0, 'mov add') "
        "  v:SetStyleForegroundColor(te.StyleNumber_VULD_INSTRUCTION, ColorRGBA.new(0, 0, 1, 1)) "
        "  v:SetIndicatorStyle(0, te.IndicatorStyle_SQUIGGLE) v:SetIndicatorForegroundColor(0, ColorRGBA.new(1, 0, 0, 1)) end "
        "vertex:SetText('mov r0, v0 // move') fragment:SetText('add r1, r0, c0') "
        "vertex:Colorize() fragment:Colorize() "
        "fragment:SetIndicatorCurrent(0) fragment:SetIndicatorValue(1) fragment:SetIndicatorFillRange(4, 2)");
    EXPECT_EQ(Eval("vertex:GetText() .. '|' .. fragment:GetText()"), "mov r0, v0 // move|add r1, r0, c0");
    EXPECT_EQ(Eval("vertex:GetLexer() .. ' ' .. fragment:GetLexer()"), "6 6");
    // In 'add r1, r0, c0' the fill of length 2 from position 4 covers r1, that is positions 4 and
    // 5. Position 4 therefore gives 1, position 6 gives 0, and the vertex view's position 4 gives
    // 0, joined as 100.
    EXPECT_EQ(Eval("fragment:GetIndicatorValueAt(0, 4) .. fragment:GetIndicatorValueAt(0, 6) .. vertex:GetIndicatorValueAt(0, 4)"),
              "100");
    HookedTextEditor* vertex = EditorOf("vertex");
    EXPECT_EQ(vertex->GetStyleAt(0), 4) << "an instruction";
    // In 'mov r0, v0 // move' position 11 is the first slash.
    EXPECT_EQ(vertex->GetStyleAt(11), 1) << "a comment";
    EXPECT_EQ(Eval("tostring(fragment:GetStyleBackgroundColor(te.StyleNumber_VULD_INSTRUCTION).alpha ~= nil)"), "true");
    EXPECT_EQ(EditorOf("fragment")->GetStyleAt(0), 4);
}

TEST_F(TextEditorView, MethodsAnswerAsScriptsCountOnThem)
{
    struct Case {
        const char* chunk;
        const char* expected;
    };
    // An empty selection returns nothing, and one set backwards from 2 to 0 reads back in order. A
    // view keeps its current document after the script releases it or loses its variable. Broken
    // rectangles made of NaN (0/0) or infinity (1/0) must be survived, and colour parts are
    // brought into range: NaN and -1 become 0, 2 becomes 1. Through pcall there is no colon call,
    // so self counts as argument 1 and 'x' as argument 2. A second __gc does no harm, and the
    // closed view still answers its methods.
    const std::vector<Case> table = {
        {"v:SetText('abc') return select('#', v:GetSelection())", "0"},
        {"v:SetText('abc') v:SetSelection(2, 0) return table.concat({v:GetSelection()}, ' ')", "0 2"},
        {"v:SetText('a\\nb') return select('#', v:FindNextFold(5))", "0"},
        {"v:SetText('a\\0b') return v:GetText()", "a"},
        {"v:UI_Show(false) local hidden = v:GetAsNode():UI_IsShown() v:UI_Show() "
         "return tostring(hidden) .. ' ' .. tostring(v:GetAsNode():UI_IsShown())", "false true"},
        {"v:SetLexer('not a number') return v:GetLexer()", "0"},
        {"v:SetText('{\\n') v:GoToPosition(2) v:AutomaticCloseSymbol(10) return v:GetText()", "{\n\n}"},
        {"local a, b = v:CreateDocument(), v:CreateDocument() v:SetDocument(a) v:SetText('one') local id = v:GetDocumentId() "
         "v:SetDocument(b) v:SetText('two') v:SetDocument(a) v:ReleaseDocument(a) v:ReleaseDocument(b) "
         "return v:GetText() .. ' ' .. tostring(v:GetDocumentId() == id)", "one true"},
        {"local d = v:CreateDocument() v:SetDocument(d) v:SetText('kept') d = v:CreateDocument() "
         "return v:GetText()", "kept"},
        {"v:UI_SetLocalRectF(RectF32.new(0/0, 0/0, 0/0, 1e30)) v:UI_SetLocalRectF(RectF32.new(-1e30, 0, 1e30, -1e30)) "
         "v:UI_SetLocalRectF(RectF32.new(0, 0, 1/0, 1/0)) return tostring(v:GetAsNode():UI_IsShown())", "true"},
        {"v:SetStyleBackgroundColor(1, {red = 0/0, green = 2, blue = -1, alpha = 1}) "
         "local c = v:GetStyleBackgroundColor(1) return c.red .. ' ' .. c.green .. ' ' .. c.blue", "0 1 0"},
        {"return select(2, pcall(v.AutomaticCloseSymbol, v, 'x')):match('bad argument #2') ~= nil", "true"},
        {"return select(2, pcall(v.SetStyleForegroundColor, v, 1, 5)):match('bad argument #3') ~= nil", "true"},
        {"v:__gc() v:__gc() return v:GetLexer() .. ' ' .. select('#', v:GetText()) .. ' ' .. select('#', v:GetAsNode())",
         "0 0 0"},
    };
    for (const Case& c : table) {
        // A new view for every row, so that no text, document or closed view carries over from the
        // row before.
        Run("v = placed(0, 0, 300, 200)");
        // Eval takes an expression, so the row's statements are wrapped in a function that is
        // called on the spot.
        EXPECT_EQ(Eval("(function() " + std::string(c.chunk) + " end)()"), c.expected) << c.chunk;
    }
}

TEST_F(TextEditorView, TheHostPlacesTheEditorAtItsOriginAndShortcutsPassTheirFlags)
{
    Run("v = placed(10, 20, 300, 200)");
    HookedTextEditor* editor = EditorOf("v");
    lua_getglobal(L, "v");
    const auto* view = static_cast<qellua::ui::TextEditorView*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // The host carries the position inside the window, while the editor fills the host from 0, 0
    // with the same size. Giving the editor the offset as well would shift it twice.
    EXPECT_EQ(view->host->UI_GetLocalRectF(true), qelui::ui::RectF(10, 20, 300, 200));
    EXPECT_EQ(editor->UI_GetLocalRectF(true), qelui::ui::RectF(0, 0, 300, 200));
    std::vector<std::pair<uint32_t, intptr_t>> sent;
    // Placing and editing send other messages too, so the observer keeps just the two that set or
    // clear a key.
    editor->GetView()->SetSendObserver([&](uint32_t message, intptr_t word, intptr_t, const std::string*, const std::string*) {
        if (message == sci::SCI_ASSIGNCMDKEY || message == sci::SCI_CLEARCMDKEY)
            sent.emplace_back(message, word);
    });
    // Control 1, shift 2 and alt 16 become the component's bits 2, 1 and 4.
    Run("v:ClearKeyboardShortcut(75, 1) v:ClearKeyboardShortcut(75, 3, true) v:ClearKeyboardShortcut(75, 16, false)");
    // The key is in the low 16 bits and the modifiers above them: Ctrl with 75 is 75 + (2 << 16) =
    // 131147. Control and shift, 1 + 2, become 2 + 1, again 3. The third argument true selects
    // SCI_CLEARCMDKEY; false or no argument selects SCI_ASSIGNCMDKEY.
    EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, intptr_t>>{
                        {sci::SCI_ASSIGNCMDKEY, 75 + (2 << 16)},
                        {sci::SCI_CLEARCMDKEY, 75 + (3 << 16)},
                        {sci::SCI_ASSIGNCMDKEY, 75 + (4 << 16)},
                    }));
}

// The test driver's input reaches the editor as a user's does, and a grab of its window shows the editor's text.
TEST_F(TextEditorView, TheDriversClicksAndTypingReachTheEditorAndGrabsShowIt)
{
    Run("v = placed(10, 20, 300, 200) v:SetText('first line\\nsecond line')");
    lua_getglobal(L, "v");
    const auto* view = static_cast<qellua::ui::TextEditorView*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    QApplication::processEvents();
    // The point counts from the host's corner, not the window's. It lies on the first line, to the
    // right of its text, so the caret lands at that line's end and the X typed below goes there.
    ASSERT_TRUE(qellua::testing::SendMouse(*view->host, qelui::ui::PointF(280, 5), qellua::testing::MouseGesture::Click,
                                           0, qelui::ui::kMouseButton_Left));
    auto* window = static_cast<QWidget*>(window_->GetPlatformWindow());
    // The click must have given a widget the focus, as the next line dereferences it.
    ASSERT_NE(window->focusWidget(), nullptr);
    qellua::testing::SendText(*window->focusWidget(), "X");
    EXPECT_EQ(Eval("v:GetText()"), "first lineX\nsecond line");
    const QImage picture = window->grab().toImage();
    // These are window coordinates. The editor spans 10 to 310 across and 20 to 220 down, so the
    // pixel is inside it and well below the two lines of text.
    const QColor background = picture.pixelColor(250, 150);
    EXPECT_GT(background.lightness(), 200) << "the editor's blank page, not a black box";
}

TEST_F(TextEditorView, ModificationsReachTheScriptAsTables)
{
    // One edit can raise several notifications, so they are all collected and the insertion is
    // picked out afterwards.
    Run("v = placed(0, 0, 300, 200) seen = {} "
        "v:BindQelOperation(te.HandleModified, function(n) seen[#seen + 1] = n end) "
        "v:BindQelOperation(te.HandleNotification, function(n) other = n end) "
        "v:AddText('ab')");
    // The lowest bit of Scintilla's modification type marks inserted text, and the remainder by 2
    // tests it.
    Run("for _, n in ipairs(seen) do if n.modificationType % 2 == 1 then inserted = n end end");
    EXPECT_EQ(Eval("inserted.code == te.NotifyCode_MODIFIED and inserted.text"), "ab");
    EXPECT_EQ(Eval("inserted.length .. ' ' .. inserted.position .. ' ' .. inserted.linesAdded"), "2 0 0");
    // Zeroed first, so the fields not set below are known: no text and length 0.
    editing::SCNotification dwell{};
    dwell.nmhdr.code = 2016;
    dwell.position = 1;
    dwell.x = 7;
    dwell.y = 9;
    EditorOf("v")->OnNotify(&dwell);
    // The component's code 2016 reaches the script under the module's own number, 15. It is no
    // modification, so it goes to HandleNotification, and its missing text arrives as nil.
    EXPECT_EQ(Eval("other.code .. ' ' .. tostring(other.text) .. ' ' .. other.length .. ' ' .. other.x .. ' ' .. other.y"),
              "15 nil 0 7 9");
}

TEST_F(TextEditorView, WhatTheNotificationFunctionReturnsDecidesTheBraceClosing)
{
    struct Case {
        const char* function;
        const char* text;
    };
    // With no function bound, or one that returns nothing, Return after an opening brace adds the
    // closing one. A function that returns true for the added character prevents that, and so does
    // one that fails with an error. The comparison in the third row gives false for other codes,
    // which leaves those alone.
    const std::vector<Case> table = {
        {"nil", "{\n\n}"},
        {"function() end", "{\n\n}"},
        {"function(n) return n.code == te.NotifyCode_CHARADDED end", "{\n"},
        {"function(n) if n.code == te.NotifyCode_CHARADDED then error('script failed') end end", "{\n"},
    };
    for (const Case& c : table) {
        Run(std::string("v = placed(0, 0, 300, 200) v:EnableBraceInsert(true) f = ") + c.function +
            " if f then v:BindQelOperation('HandleNotification', f) end");
        // Looked up in every round, because the chunk above has just put a new view into v.
        QWidget* widget = WidgetOf(EditorOf("v"));
        Key(widget, Qt::Key_BraceLeft, "{");
        Key(widget, Qt::Key_Return, "\r");
        // Carriage returns are removed so that the comparison does not depend on the kind of line
        // end the editor inserts.
        EXPECT_EQ(Eval("v:GetText():gsub('\\r', '')"), c.text) << c.function;
    }
}

// Accepts and enables one command id and counts how often it is performed, so a key delivered
// twice shows as a count that is too high.
class CountingHandler : public kirn::uisupport::CommandHandlerBase {
public:
    int32_t performed = 0;

protected:
    // For another id the && stops before the increment. For its own id the raised count is above
    // 0, so the command is reported as handled.
    bool DoHandleCommand(int32_t id) override { return id == kCommand && ++performed > 0; }
    bool DoCommandEnabled(int32_t id, bool& enabled, bool&, std::u16string&) override
    {
        enabled = id == kCommand;
        return enabled;
    }

public:
    static constexpr int32_t kCommand = 4711;
};

TEST_F(TextEditorView, KeysWithTheCommandModifierReachKeyCommandsOnceAndNotTheEditor)
{
    using kirn::uisupport::KeyCommandManager;
    CountingHandler handler;
    // The current handler is a plain pointer to this local object, so it has to be cleared before
    // the test ends.
    kirn::uisupport::CommandHandlerBase::SetCurrentCommandHandler(&handler);
    const auto map = [](char letter) {
        KeyCommandManager::Get().AddKeyMapping(CountingHandler::kCommand,
                                               qelui::ui::KeyboardCode(qelui::ui::KeyboardCode::kCharacterFlag | letter),
                                               qelui::ui::kModKey_Command);
    };
    // Both letters lead to the same command, so the one counter covers both.
    map('K');
    map('D');
    // The whole text is selected, so a plain k that reaches the editor replaces it and leaves k,
    // while a swallowed key leaves ab.
    Run("v = placed(0, 0, 300, 200) v:SetText('ab') v:SetSelection(0, 2)");
    QWidget* widget = WidgetOf(EditorOf("v"));
    Key(widget, Qt::Key_K, "\x0b", Qt::ControlModifier);
    EXPECT_EQ(handler.performed, 1);
    // Ctrl+D duplicates in the component: a key command that takes it keeps it from the component.
    Key(widget, Qt::Key_D, "\x04", Qt::ControlModifier);
    EXPECT_EQ(handler.performed, 2);
    EXPECT_EQ(Eval("v:GetText()"), "ab");
    Key(widget, Qt::Key_K, "k");
    // Without the modifier no mapping matches: the count stays at 2 and the key types its letter.
    EXPECT_EQ(handler.performed, 2);
    EXPECT_EQ(Eval("v:GetText()"), "k");
    // The mappings belong to a shared manager, so removing them frees Ctrl+D for the component and
    // also keeps them out of later tests.
    KeyCommandManager::Get().RemoveAllKeyMappings();
    Key(widget, Qt::Key_D, "\x04", Qt::ControlModifier);
    EXPECT_EQ(Eval("v:GetText()"), "k\nk") << "without a command the component has the key";
    kirn::uisupport::CommandHandlerBase::SetCurrentCommandHandler(nullptr);
}

TEST_F(TextEditorView, MarginClicksNeverReachScripts)
{
    // The functions are bound after SetText, so the text change leaves nothing in codes and an
    // entry could come only from the click.
    Run("v = placed(0, 0, 300, 200) v:ShowLineNumbers(true) v:SetText('a\\nb') codes = {} "
        "for _, name in ipairs({'HandleModified', 'HandleNotification'}) do "
        "  v:BindQelOperation(name, function(n) codes[#codes + 1] = n.code end) end");
    editing::SCNotification click{};
    click.nmhdr.code = 2010;
    click.margin = 0;
    EditorOf("v")->OnNotify(&click);
    EXPECT_EQ(Eval("#codes"), "0");
}

// The window holds the editor past the state, which closes as the program closes it; the editor then goes with the
// callbacks on again and must not reach the closed state.
TEST_F(TextEditorView, AnEditorOutlivingItsStateLeavesTheClosedStateAlone)
{
    // With kept cleared the script no longer names the view, but its host is still a child of the
    // window.
    Run("kept = placed(0, 0, 300, 200) kept:BindQelOperation('HandleModified', function() end) kept = nil");
    // The state closes while the window is alive, the reverse of the fixture's own order.
    BindingsTest::TearDown();
    window_->DeleteChildren();
    window_.reset();
    QApplication::processEvents();
    // The fixture's TearDown will close a state again, so it needs a new one; window_ is null by
    // then and is skipped.
    BindingsTest::SetUp();
}

TEST_F(TextEditorView, AViewOutlivesTheWindowThatHeldItsHost)
{
    // The function is bound after 'before' is set, so modified counts only later changes.
    Run("kept = placed(0, 0, 300, 200) kept:SetText('before') "
        "kept:BindQelOperation('HandleModified', function(n) modified = (modified or 0) + 1 end)");
    window_->DeleteChildren();
    window_.reset();
    QApplication::processEvents();
    // The view holds its editor itself, so text, rectangle and visibility can still be set after
    // the window and its nodes are gone, and the bound function still runs.
    Run("collectgarbage() kept:SetText('after') kept:UI_SetLocalRectF(RectF32.new(0, 0, 50, 50)) kept:UI_Show(false)");
    EXPECT_EQ(Eval("kept:GetText() .. ' ' .. tostring(modified > 0)"), "after true");
    // A function that drops the last view of an unplaced editor while the editor is at work.
    Run("local v = te.newTextEditor() dropped = v "
        "v:BindQelOperation('HandleModified', function() if dropped then dropped:__gc() dropped = nil collectgarbage() end end) "
        "v:SetText('gone') v = nil collectgarbage()");
    // A view never placed, and the kept one, go with their userdata.
    Run("te.newTextEditor():SetText('never placed') kept = nil collectgarbage()");
}

}
}
