// The host view's geometry and colours, the operations' conversions and range checks, and an editor without its
// component, where every operation does nothing.
#include "EditorTestSupport.h"

#include "qeltexteditor/ScintillaMessages.h"
#include "qeltexteditor/UI_TextStyle.h"

#include <QTest>
#include <QWidget>

namespace qeltexteditor_tests {
namespace {

using sci::SCI_ASSIGNCMDKEY;

class Operations : public EditorTest {};

// The rectangle's edges are rounded, not its size: the near edges go down and the far edges up. In
// the first case 10.5 to 110.7 becomes 10 to 111, which is 101 wide, and 20.25 to 70.25 becomes 20
// to 71, which is 51 high.
TEST_F(Operations, TheComponentTakesTheRectanglesSizeRoundedOutwardsAtTheOrigin)
{
    struct Case {
        qelui::ui::RectF rect;
        QRect geometry;
    };
    const std::vector<Case> table = {
        {{10.5f, 20.25f, 100.2f, 50.0f}, QRect(0, 0, 101, 51)},
        {{0, 0, 600, 400}, QRect(0, 0, 600, 400)},
        {{0.5f, 0.5f, 10, 10}, QRect(0, 0, 11, 11)},
    };
    auto* widget = static_cast<QWidget*>(Editor().GetView()->GetWidget());
    for (const Case& c : table) {
        Editor().UI_SetLocalRectF(c.rect);
        EXPECT_EQ(widget->geometry(), c.geometry) << c.rect.left << ' ' << c.rect.width;
    }
}

TEST_F(Operations, TheControlClipsItsVisibleRectangleAndTakesOnlyActionKeys)
{
    qelui::ui::OSControlClipRects rects;
    Editor().UI_SetLocalRectF(qelui::ui::RectF(10, 20, 300, 200));
    Editor().UI_GetOSControlClipRects(&rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].first, nullptr);
    EXPECT_EQ(std::vector<float>({rects[0].second.left, rects[0].second.top, rects[0].second.width, rects[0].second.height}),
              std::vector<float>({10, 20, 300, 200}));
    boost::intrusive_ptr<OpenEditor> detached(new OpenEditor);
    // Emptied first, so that the rectangle of the first editor cannot be mistaken for one from the
    // detached editor.
    rects.clear();
    detached->UI_GetOSControlClipRects(&rects);
    EXPECT_TRUE(rects.empty());

    using qelui::ui::KeyboardEvent;
    // A key code without a character and a plain character without a key code are both taken; a
    // character with the command modifier held is left to others.
    EXPECT_TRUE(Editor().UI_DoKeyboardEvent(editor_.get(), KeyboardEvent(qelui::ui::kKeyboardAction_Down, qelui::ui::kKey_Left)));
    EXPECT_TRUE(Editor().UI_DoKeyboardEvent(editor_.get(), KeyboardEvent(qelui::ui::kKeyboardAction_Down, qelui::ui::kKey_None, u'x')));
    EXPECT_FALSE(Editor().UI_DoKeyboardEvent(
        editor_.get(), KeyboardEvent(qelui::ui::kKeyboardAction_Down, qelui::ui::kKey_None, u'z', qelui::ui::kModKey_Command)));
}

TEST_F(Operations, ColoursPackTruncatedAndUnpackKeepingAlpha)
{
    // Red goes in the lowest byte and alpha is dropped. Half of 255 is 127.5, which is cut to 127
    // (0x7F) rather than rounded to 128.
    EXPECT_EQ(QELScintillaView::PackColour({1.0f, 0.5f, 0.0f, 0.3f}), 0x00007FFFu);
    EXPECT_EQ(QELScintillaView::PackColour({0.4f, 0.8f, 1.0f, 1}), 102u | 204u << 8 | 255u << 16);
    ColorRGBA colour{0, 0, 0, 0.5f};
    // The bytes are read from the low end: 0x99 is 153 of 255 or 0.6 red, 0x66 is 0.4 green and
    // 0x33 is 0.2 blue. Alpha has no byte here, so the 0.5 already in the colour must survive.
    QELScintillaView::UnpackColour(0x00336699u, colour);
    EXPECT_FLOAT_EQ(colour.red, 0.6f);
    EXPECT_FLOAT_EQ(colour.green, 0.4f);
    EXPECT_FLOAT_EQ(colour.blue, 0.2f);
    EXPECT_FLOAT_EQ(colour.alpha, 0.5f);

    Editor().SetStyleBackgroundColor(40, {0.6f, 0.4f, 0.2f, 1});
    const ColorRGBA back = Editor().GetStyleBackgroundColor(40);
    // One step of a colour byte is 1/255, about 0.0039, so this tolerance lets through a loss of
    // one step on the way to the component and back.
    EXPECT_NEAR(back.red, 0.6f, 0.005f);
    EXPECT_NEAR(back.blue, 0.2f, 0.005f);
    ColorRGBA outside{};
    // Style 300 is out of range: the editor answers opaque black itself, without asking the
    // component.
    EXPECT_TRUE(Editor().Sends([&] { outside = Editor().GetStyleBackgroundColor(300); }).empty());
    EXPECT_EQ(std::vector<float>({outside.red, outside.green, outside.blue, outside.alpha}),
              std::vector<float>({0, 0, 0, 1}));
}

TEST_F(Operations, OperationsSendTheirConvertedArguments)
{
    using Sends = std::vector<Sent>;
    OpenEditor& e = Editor();
    // The key is in the low 16 bits and the modifiers above them: 'K' is 75 and control with shift
    // is 3, so 75 + (3 << 16) = 196683. With false as the last argument the key is assigned
    // command 0; with true, as in the next check, its binding is cleared.
    EXPECT_EQ(e.Sends([&] { e.ClearShortcut('K', kShortcut_Control | kShortcut_Shift, false); }),
              (Sends{{SCI_ASSIGNCMDKEY, 196683, 0}}));
    EXPECT_EQ(e.Sends([&] { e.ClearShortcut('K', kShortcut_Alt, true); }), (Sends{{sci::SCI_CLEARCMDKEY, 75 + (4 << 16), 0}}));
    const Sends extended = e.Sends([&] { e.ClearExtendedShortcuts(); });
    ASSERT_EQ(extended.size(), 9u);
    // Only the two ends of the list are pinned: control with Z (90) first, control and shift with
    // U (85) last.
    EXPECT_EQ(extended.front(), (Sent{sci::SCI_CLEARCMDKEY, 90 + (2 << 16), 0}));
    EXPECT_EQ(extended.back(), (Sent{sci::SCI_CLEARCMDKEY, 85 + (3 << 16), 0}));
    EXPECT_EQ(e.Sends([&] { e.SetFocus(false); }), (Sends{{sci::SCI_SETFOCUS, 0, 0}}));
    // Gaining focus takes two messages in this order, the grab and then the focus state; losing it
    // sends the state alone.
    EXPECT_EQ(e.Sends([&] { e.SetFocus(true); }), (Sends{{sci::SCI_GRABFOCUS, 0, 0}, {sci::SCI_SETFOCUS, 1, 0}}));
    // Values outside an enumeration are still sent, but as a fallback: wrap mode 7 goes out as 0,
    // and lexer 9 as 1, the number of Lexer::NOTSET.
    EXPECT_EQ(e.Sends([&] { e.SetWrapMode(static_cast<WrapMode>(7)); }), (Sends{{sci::SCI_SETWRAPMODE, 0, 0}}));
    EXPECT_EQ(e.Sends([&] { e.SetLexer(static_cast<Lexer>(9)); }), (Sends{{sci::SCI_SETLEXER, 1, 0}}));
    // Indexes out of range send nothing at all, unlike the enumerations above. Word lists run from
    // 0 to 8, so 9 and -1 are dropped while 8 still gives one message.
    EXPECT_TRUE(e.Sends([&] { e.SetStyleBold(256, true); }).empty());
    EXPECT_TRUE(e.Sends([&] { e.SetBold(static_cast<LexerUnit>(29), true); }).empty());
    EXPECT_TRUE(e.Sends([&] { e.SetLexerWordList(9, "x"); }).empty());
    EXPECT_TRUE(e.Sends([&] { e.SetLexerWordList(-1, "x"); }).empty());
    EXPECT_EQ(e.Sends([&] { e.SetLexerWordList(8, "x"); }).size(), 1u);
    EXPECT_EQ(e.Sends([&] { e.SetBold(LexerUnit::C_IDENTIFIER, true); }), (Sends{{sci::SCI_STYLESETBOLD, 16, 1}}));

    // Sent raw, mode 3 gets round the conversion in SetWrapMode, so this checks the reading side:
    // a number it has no mode for comes back as NONE.
    e.SetCommand(sci::SCI_SETWRAPMODE, 3);
    EXPECT_EQ(e.GetWrapMode(), WrapMode::NONE);
    e.SetWrapMode(WrapMode::CHAR);
    EXPECT_EQ(e.GetWrapMode(), WrapMode::CHAR);
    e.SetSearchFlags(SearchFlag_MATCHCASE | SearchFlag_REGEXP);
    // Match case is 4 and regular expression 0x200000. Clearing one below must leave the other,
    // hence the 4 that remains.
    EXPECT_EQ(e.GetSearchFlags(), 0x200004);
    EXPECT_TRUE(e.GetSearchFlag(SearchFlag_REGEXP));
    e.SetSearchFlag(SearchFlag_REGEXP, false);
    EXPECT_EQ(e.GetSearchFlags(), 4);
    EXPECT_FALSE(e.GetSearchFlag(static_cast<SearchFlag>(32)));
}

// A line past the last is asked at the line just past it, where the component answers the same, so that asking it
// of any line costs no more than the document's length.
TEST_F(Operations, AFoldParentPastTheLastLineIsAskedJustPastIt)
{
    constexpr uint32_t setFoldLevel = 2222;
    constexpr intptr_t header = 0x2000, base = 0x400;
    OpenEditor& e = Editor();
    e.SetText("a\nb\nc");
    e.GetView()->Send(setFoldLevel, 0, (base - 1) | header);
    e.GetView()->Send(setFoldLevel, 1, base | header);
    e.GetView()->Send(setFoldLevel, 2, base + 1);
    EXPECT_EQ(e.GetFoldParent(2), 1);
    int32_t past = -1;
    const std::vector<Sent> sends = e.Sends([&] { past = e.GetFoldParent(INT32_MAX); });
    EXPECT_EQ(past, 0) << "the header below the base level holds the lines past the last";
    ASSERT_FALSE(sends.empty());
    EXPECT_EQ(sends.back(), (Sent{sci::SCI_GETFOLDPARENT, 3, 0}));
}

TEST_F(Operations, AddTextReplacesASelectionOrInsertsAtTheCaret)
{
    OpenEditor& e = Editor();
    e.SetText("0123456789");
    // Positions 2 to 5 hold "234", the end being excluded, and the new text takes their place.
    e.SetSelection({2, 5});
    e.AddText("abc");
    EXPECT_EQ(e.GetText(), "01abc56789");
    e.SetSelection({4, 4});
    e.AddText("xyz");
    EXPECT_EQ(e.GetText(), "01abxyzc56789");
    // The caret ends up after the inserted text: 4 plus three letters.
    EXPECT_EQ(e.GetCurrentPosition(), 7);
    // With nothing selected ReplaceTextW changes nothing, where AddText would have inserted at the
    // caret.
    e.ReplaceTextW("!");
    EXPECT_EQ(e.GetText(), "01abxyzc56789");
    e.SetSelection({0, 2});
    e.ReplaceTextW("!");
    EXPECT_EQ(e.GetText(), "!abxyzc56789");
}

TEST(TextStyle, LexersAndUnitsConvertByTheirTables)
{
    const std::vector<std::pair<Lexer, int32_t>> lexers = {{Lexer::NOTSET, 1}, {Lexer::CPP, 3}, {Lexer::CSS, 38},
        {Lexer::HTML, 4}, {Lexer::LUA, 15}, {Lexer::XML, 5}, {Lexer::VULD, 106}};
    for (const auto& [lexer, number] : lexers) {
        EXPECT_EQ(UI_TextStyle::ConvertFromLexer(lexer), number);
        EXPECT_EQ(UI_TextStyle::ConvertToLexer(number), lexer);
    }
    // Numbers and values outside the table fall back to the unset lexer, which is 1 on the
    // component's side, so 0 and 1 both read as NOTSET.
    EXPECT_EQ(UI_TextStyle::ConvertFromLexer(static_cast<Lexer>(-1)), 1);
    EXPECT_EQ(UI_TextStyle::ConvertToLexer(0), Lexer::NOTSET);
    // Several units may share a style, as 7 and 18 share 0 and 17 and 28 share 10, so a style does
    // not lead back to one unit. Unit 28 is the last with a style; 29 and -1 give -1.
    const std::vector<std::pair<int32_t, int32_t>> units = {{0, 32}, {6, 38}, {7, 0}, {10, 2}, {11, 15}, {13, 16},
        {17, 10}, {18, 0}, {28, 10}, {29, -1}, {-1, -1}};
    for (const auto& [unit, style] : units)
        EXPECT_EQ(UI_TextStyle::ConvertFromLexerUnit(static_cast<LexerUnit>(unit)), style) << unit;
}

TEST(WithoutComponent, EveryEditorTriesAgainAndEveryOperationDoesNothing)
{
    // The counter is shared by all views, so the test compares against its value at the start
    // rather than a fixed number.
    const int32_t attempts = QELScintillaView::GetCreationAttempts();
    editing::EditingComponent::SetCreationFailsForTesting(true);
    boost::intrusive_ptr<OpenEditor> first(new OpenEditor);
    boost::intrusive_ptr<OpenEditor> second(new OpenEditor);
    // The failure switch is static and would reach editors made later, so it is turned off as soon
    // as both are constructed.
    editing::EditingComponent::SetCreationFailsForTesting(false);
    // Two more attempts show that the first failure is not remembered: the second editor tried for
    // itself.
    EXPECT_EQ(QELScintillaView::GetCreationAttempts(), attempts + 2);
    EXPECT_FALSE(first->GetView()->HasWindow());

    OpenEditor& e = *second;
    // These starting values differ from zero, false and empty, so an output that was cleared could
    // not pass for one left untouched.
    int32_t value = 5;
    bool flag = true;
    TextString text = "kept";
    e.GetCommand(sci::SCI_GETLENGTH, value);
    e.GetCommand(sci::SCI_CANUNDO, flag);
    e.GetCommand(sci::SCI_GETTEXT, 10, text);
    EXPECT_EQ(std::make_tuple(value, flag, text), std::make_tuple(5, true, TextString("kept")));
    // These calls have nothing to return; the point is that they complete, and that the reads
    // after them still find an empty editor.
    e.SetText("abc");
    e.ReplaceAll("a", "b");
    e.FindNext("a");
    e.CommentSelection();
    e.EnableFolding();
    e.MarkerToggle(0);
    e.UI_SetLocalRectF(qelui::ui::RectF(0, 0, 100, 100));
    EXPECT_EQ(e.GetText(), "");
    EXPECT_EQ(e.GetLength(), 0);
    EXPECT_EQ(e.FindCount("a", -1, -1), 0);
    EXPECT_EQ(e.GetDocument(), nullptr);
    EXPECT_FALSE(e.UI_DoKeyboardEvent(&e, qelui::ui::KeyboardEvent(qelui::ui::kKeyboardAction_Down, qelui::ui::kKey_Left)));
    EXPECT_EQ(e.GetView()->GetWidget(), nullptr);
}

TEST(WithoutComponent, TheDriverRunsEveryCommandOnNothing)
{
    // The commands that print the state come last, so they show that none of the edits before them
    // left a trace. Only count writes earlier, which is why its line comes first.
    const ScriptResult result = RunScript(R"(size 300 200
lexer CPP
words 0 "if"
set "if (x) {"
select 0 2
caret 8
type "\n}"
key Left shift
option autoindent on
option linenumbers on
folding
markersonclick
preset 2
indent 4
tabwidth 4
flags 2
find "x"
findprev "x"
replace "x" "y"
replaceall "x" "y"
count "x"
comment
uncomment
shortcut K 3 assign
clearextended
togglefold
toggleallfolds
marker 0
markernext fwd select
markerclear
marginclick 2 0 ctrl shift
trace on
set "traced"
print
lines
styles
margins
folds
markers
)", true);
    EXPECT_EQ(result.status, 0) << result.errors;
    // No lines, no sends traced, zeros everywhere.
    EXPECT_EQ(result.out, "count 0\ntext \"\"\nsel 0 0\nmargin 0 0\nmargin 1 0\nmargin 2 0\nmargin 3 0\nmargin 4 0\n"
                          "digit 0\nscroll 0\nmarkers\n");
}

constexpr uint32_t kSetEOLMode = 2031;
constexpr intptr_t kEOLCRLF = 0;

TEST_F(Operations, EnterInACRLFDocumentClosesTheBlockWithOneLineFeed)
{
    Editor().GetView()->Send(kSetEOLMode, kEOLCRLF);
    Editor().SetLexer(Lexer::CPP);
    Editor().SetText("f() {");
    Editor().GoToPosition(5);
    auto* widget = static_cast<QWidget*>(Editor().GetView()->GetWidget());
    // The key goes through the widget as a real press would, so the component breaks the line
    // before the editor adds the closing brace.
    QTest::keyClick(widget, Qt::Key_Return);
    QApplication::processEvents();
    // The component's own line end is CR LF, as the document's mode asks, while the text added to
    // close the block uses a bare LF. The caret stays on the empty line between: 5 plus the two
    // bytes of CR LF is 7.
    EXPECT_EQ(Editor().GetText(), "f() {\r\n\n}");
    EXPECT_EQ(Editor().GetCurrentPosition(), 7);
}

}
}
