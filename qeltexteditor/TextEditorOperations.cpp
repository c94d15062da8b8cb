// The public operations of the code editor: each is a command gate call with one component message, a short
// combination of them, or a call of a handler.
#include "qeltexteditor/CommentHandler.h"
#include "qeltexteditor/IndentHandler.h"
#include "qeltexteditor/MarginHandler.h"
#include "qeltexteditor/ScintillaMessages.h"
#include "qeltexteditor/SearchHandler.h"
#include "qeltexteditor/UI_TextEditor.h"
#include "qeltexteditor/UI_TextStyle.h"

#include <algorithm>

namespace qeltexteditor {

using namespace sci;

namespace {

// The highest style number is itself allowed, as Scintilla numbers its styles 0 to 255.
constexpr int32_t kMaxStyle = 255;
// This is the highest keyword set index and is itself allowed, so sets 0 to 8 pass.
constexpr int32_t kMaxWordList = 8;
// GetTotalLeftMarginWidth asks margins 0 to 4; a margin with a higher number would not enter its
// sum.
constexpr int32_t kMarginCount = 5;

// Also false for the -1 of a unit outside the table.
bool IsStyleNumber(int32_t style) { return static_cast<uint32_t>(style) <= kMaxStyle; }

}

// Queries.

int32_t UI_TextEditor::QueryInt(uint32_t message)
{
    int32_t result = 0;
    // The type of result picks the gate: an int32_t here, a bool in QueryBool. Each gate has its
    // own message list, so changing the type also changes which messages get through.
    GetCommand(message, result);
    return result;
}

int32_t UI_TextEditor::QueryInt(uint32_t message, int32_t word)
{
    int32_t result = 0;
    GetCommand(message, word, result);
    return result;
}

int32_t UI_TextEditor::QueryInt(uint32_t message, int32_t word, int32_t value)
{
    int32_t result = 0;
    GetCommand(message, word, value, result);
    return result;
}

bool UI_TextEditor::QueryBool(uint32_t message)
{
    // A refused message leaves this false, so CanUndo or GetReadOnly then answers no.
    bool result = false;
    GetCommand(message, result);
    return result;
}

bool UI_TextEditor::QueryBool(uint32_t message, int32_t word)
{
    bool result = false;
    GetCommand(message, word, result);
    return result;
}

TextString UI_TextEditor::QueryText(uint32_t message)
{
    TextString text;
    // The message is sent twice: the inner query has no buffer, so Scintilla answers with a
    // length, and the outer call fetches the text with that length. A message used here must
    // therefore be on the lists of both the int32_t and the text gate.
    GetCommand(message, QueryInt(message), text);
    return text;
}

// Documents.

void UI_TextEditor::SetDocument(void* document)
{
    // Scintilla answers a null document pointer by switching to a new empty document, so the null
    // test keeps the current text in place. The pointer goes straight to the view because the
    // gates carry only 32-bit values.
    if (document && view_)
        view_->Send(SCI_SETDOCPOINTER, 0, reinterpret_cast<intptr_t>(document));
}

void* UI_TextEditor::GetDocument()
{
    return view_ ? reinterpret_cast<void*>(view_->Send(SCI_GETDOCPOINTER)) : nullptr;
}

void* UI_TextEditor::CreateDocument()
{
    return view_ ? reinterpret_cast<void*>(view_->Send(SCI_CREATEDOCUMENT)) : nullptr;
}

void UI_TextEditor::ReleaseDocument(void* document)
{
    // This gives up one reference. Scintilla destroys a document with its last reference, and a
    // view holds one on the document it shows, so releasing a document on display does not take it
    // away from the view.
    if (document && view_)
        view_->Send(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<intptr_t>(document));
}

// Text.

void UI_TextEditor::SetText(const TextString& text) { SetCommand(SCI_SETTEXT, text); }

// Reads the selection, makes it the component's target and replaces the target. With 5 to 9
// selected and a text of 2 bytes, the target 5 to 9 gives way to the text and the document shrinks
// by 2. Any target set earlier, for a search for instance, is lost.
bool UI_TextEditor::ReplaceSelectionThroughTarget(const TextString& text)
{
    const std::pair<int32_t, int32_t> selection = GetSelection();
    // Nothing is sent for an empty selection; the false result is what makes AddText insert at the
    // caret instead.
    if (selection.first == selection.second)
        return false;
    SetTargetStart(selection.first);
    SetTargetEnd(selection.second);
    // The length counts UTF-8 bytes, not characters: one accented letter of two bytes counts as 2.
    SetCommand(SCI_REPLACETARGET, static_cast<int32_t>(text.size()), text);
    return true;
}

void UI_TextEditor::AddText(const TextString& text)
{
    // SCI_ADDTEXT inserts at the caret and leaves selected text standing, so a selection has to be
    // replaced by the other route first.
    if (!ReplaceSelectionThroughTarget(text))
        SetCommand(SCI_ADDTEXT, static_cast<int32_t>(text.size()), text);
}

void UI_TextEditor::ReplaceTextW(const TextString& text) { ReplaceSelectionThroughTarget(text); }

void UI_TextEditor::InsertText(const TextString& text, int32_t position) { SetCommand(SCI_INSERTTEXT, position, text); }

TextString UI_TextEditor::GetText() { return QueryText(SCI_GETTEXT); }

TextString UI_TextEditor::GetSelectedText() { return QueryText(SCI_GETSELTEXT); }

TextString UI_TextEditor::GetCurrentLine() { return QueryText(SCI_GETCURLINE); }

TextString UI_TextEditor::GetLine(int32_t line)
{
    // QueryText does not fit here: it passes a length as the word, while SCI_GETLINE needs the
    // line number there.
    TextString text;
    GetCommand(SCI_GETLINE, line, text);
    return text;
}

unsigned char UI_TextEditor::GetCharAt(int32_t position)
{
    // Scintilla may return a byte above 127 as a negative number; the mask brings it back to 0 to
    // 255, as in -61 & 0xFF = 195.
    return static_cast<unsigned char>(QueryInt(SCI_GETCHARAT, position) & 0xFF);
}

// The step back is over a whole character. With a two-byte character at 4 and 5 and position 6,
// the position before is 4, so the result is the lead byte, not the byte at 5.
unsigned char UI_TextEditor::GetCharBefore(int32_t position) { return GetCharAt(GetPositionBefore(position)); }

// The step goes past the character at the position: in "abc", position 0 moves to 1 and gives 'b'.
unsigned char UI_TextEditor::GetCharAfter(int32_t position) { return GetCharAt(GetPositionAfter(position)); }

unsigned char UI_TextEditor::GetStyleAt(int32_t position)
{
    return static_cast<unsigned char>(QueryInt(SCI_GETSTYLEAT, position) & 0xFF);
}

// Clipboard, undo and focus.

bool UI_TextEditor::CanPaste() { return QueryBool(SCI_CANPASTE); }
void UI_TextEditor::Paste() { DoCommand(SCI_PASTE, 0, 0); }
// Copy, cut and clear depend on the selection alone, so these three tests share HasSelection and
// send no message of their own.
bool UI_TextEditor::CanCopy() { return HasSelection(); }
void UI_TextEditor::Copy() { DoCommand(SCI_COPY, 0, 0); }
bool UI_TextEditor::CanCut() { return HasSelection(); }
void UI_TextEditor::Cut() { DoCommand(SCI_CUT, 0, 0); }
bool UI_TextEditor::CanClear() { return HasSelection(); }
void UI_TextEditor::Clear() { DoCommand(SCI_CLEAR, 0, 0); }
bool UI_TextEditor::CanUndo() { return QueryBool(SCI_CANUNDO); }
void UI_TextEditor::Undo() { DoCommand(SCI_UNDO, 0, 0); }
bool UI_TextEditor::CanRedo() { return QueryBool(SCI_CANREDO); }
void UI_TextEditor::Redo() { DoCommand(SCI_REDO, 0, 0); }
void UI_TextEditor::BeginUndoAction() { DoCommand(SCI_BEGINUNDOACTION, 0, 0); }
void UI_TextEditor::EndUndoAction() { DoCommand(SCI_ENDUNDOACTION, 0, 0); }
void UI_TextEditor::EmptyUndoCollection() { DoCommand(SCI_EMPTYUNDOBUFFER, 0, 0); }
// Changes made while collection is off are not recorded, so older undo steps may no longer fit the
// text. EmptyUndoCollection should go with turning it off.
void UI_TextEditor::CollectUndo(bool collect) { DoCommand(SCI_SETUNDOCOLLECTION, collect, 0); }
bool UI_TextEditor::IsCollectingUndo() { return QueryBool(SCI_GETUNDOCOLLECTION); }

void UI_TextEditor::SetFocus(bool focus)
{
    // Grabbing moves the real keyboard focus to the component; the flag below only sets its
    // internal focus state. With false nothing is grabbed, so the keyboard focus is not handed to
    // another window here.
    if (focus)
        DoCommand(SCI_GRABFOCUS, 0, 0);
    SetCommand(SCI_SETFOCUS, focus);
}

bool UI_TextEditor::GetFocus() { return QueryBool(SCI_GETFOCUS); }

// Selection and caret.

void UI_TextEditor::SelectAll() { DoCommand(SCI_SELECTALL, 0, 0); }
// With an empty selection Scintilla duplicates the line of the caret.
void UI_TextEditor::DuplicateSelection() { DoCommand(SCI_SELECTIONDUPLICATE, 0, 0); }
void UI_TextEditor::SelectionToLower() { DoCommand(SCI_LOWERCASE, 0, 0); }
void UI_TextEditor::SelectionToUpper() { DoCommand(SCI_UPPERCASE, 0, 0); }
// SCI_REPLACESEL also works on an empty selection: it then inserts at the caret, where
// ReplaceTextW would do nothing.
void UI_TextEditor::ReplaceSelection(const TextString& text) { SetCommand(SCI_REPLACESEL, text); }

void UI_TextEditor::SetSelection(std::pair<int32_t, int32_t> selection)
{
    // Scintilla reads a negative caret as the end of the document and a negative anchor as no
    // selection, and it scrolls the caret into view.
    DoCommand(SCI_SETSEL, selection.first, selection.second);
}

std::pair<int32_t, int32_t> UI_TextEditor::GetSelection() { return {GetSelectionStart(), GetSelectionEnd()}; }
// Scintilla keeps start and end in order: a start set beyond the current end moves the end along,
// leaving an empty selection there.
void UI_TextEditor::SetSelectionStart(int32_t position) { SetCommand(SCI_SETSELECTIONSTART, position); }
int32_t UI_TextEditor::GetSelectionStart() { return QueryInt(SCI_GETSELECTIONSTART); }
int32_t UI_TextEditor::GetSelectionNStart(int32_t n) { return QueryInt(SCI_GETSELECTIONNSTART, n); }
int32_t UI_TextEditor::GetSelectionNEnd(int32_t n) { return QueryInt(SCI_GETSELECTIONNEND, n); }
int32_t UI_TextEditor::GetSelections() { return QueryInt(SCI_GETSELECTIONS); }
int32_t UI_TextEditor::GetSelectionMode() { return QueryInt(SCI_GETSELECTIONMODE); }
void UI_TextEditor::SetSelectionEnd(int32_t position) { SetCommand(SCI_SETSELECTIONEND, position); }
int32_t UI_TextEditor::GetSelectionEnd() { return QueryInt(SCI_GETSELECTIONEND); }
int32_t UI_TextEditor::GetMainSelection() { return QueryInt(SCI_GETMAINSELECTION); }

int32_t UI_TextEditor::GetSelectionCaretVirtualSpace(int32_t n)
{
    return QueryInt(SCI_GETSELECTIONNCARETVIRTUALSPACE, n);
}

// If both queries are refused they give 0 and 0, which reads as no selection.
bool UI_TextEditor::HasSelection() { return GetSelectionEnd() != GetSelectionStart(); }
int32_t UI_TextEditor::GetCurrentPosition() { return QueryInt(SCI_GETCURRENTPOS); }
// The position travels as the second value; the first is unused by this message and stays 0.
int32_t UI_TextEditor::GetXForPosition(int32_t position) { return QueryInt(SCI_POINTXFROMPOSITION, 0, position); }
int32_t UI_TextEditor::GetYForPosition(int32_t position) { return QueryInt(SCI_POINTYFROMPOSITION, 0, position); }
int32_t UI_TextEditor::GetLineHeight(int32_t line) { return QueryInt(SCI_TEXTHEIGHT, line); }
// SCI_GOTOPOS drops the selection and scrolls the caret into view. SCI_SETCURRENTPOS would instead
// leave the anchor behind and so select the text between.
void UI_TextEditor::SetCurrentPosition(int32_t position) { DoCommand(SCI_GOTOPOS, position, 0); }
void UI_TextEditor::GoToLine(int32_t line) { DoCommand(SCI_GOTOLINE, line, 0); }
void UI_TextEditor::Scroll(int32_t columns, int32_t lines) { DoCommand(SCI_LINESCROLL, columns, lines); }
void UI_TextEditor::ScrollToCaret() { DoCommand(SCI_SCROLLCARET, 0, 0); }
void UI_TextEditor::GoToPosition(int32_t position) { DoCommand(SCI_GOTOPOS, position, 0); }
// With true, scrolling stops when the last line reaches the bottom of the view; with false it can
// go one page further.
void UI_TextEditor::SetEndAtLastLine(bool endAtLastLine) { DoCommand(SCI_SETENDATLASTLINE, endAtLastLine, 0); }
bool UI_TextEditor::GetEndAtLastLine() { return QueryBool(SCI_GETENDATLASTLINE); }

// Lines and positions.

int32_t UI_TextEditor::GetLength() { return QueryInt(SCI_GETLENGTH); }
int32_t UI_TextEditor::GetLineCount() { return QueryInt(SCI_GETLINECOUNT); }
// The count includes the line end characters, which GetLineEndPosition leaves out: for "abc" with
// CR LF the length is 5, but the end position is the line's start plus 3.
int32_t UI_TextEditor::GetLineLength(int32_t line) { return QueryInt(SCI_LINELENGTH, line); }
int32_t UI_TextEditor::GetColumn(int32_t position) { return QueryInt(SCI_GETCOLUMN, position); }
int32_t UI_TextEditor::GetColumn() { return GetColumn(GetCurrentPosition()); }
int32_t UI_TextEditor::GetCurrentLineNumber() { return GetLineFromPosition(GetCurrentPosition()); }

int32_t UI_TextEditor::GetCurrentScrollPosition()
{
    return QueryInt(SCI_DOCLINEFROMVISIBLE, QueryInt(SCI_GETFIRSTVISIBLELINE));
}

void UI_TextEditor::SetCurrentScrollPosition(int32_t line)
{
    // Converts the document line back to a display line, the reverse of GetCurrentScrollPosition,
    // so a stored line still fits after folds or wrapping have changed.
    SetCommand(SCI_SETFIRSTVISIBLELINE, QueryInt(SCI_VISIBLEFROMDOCLINE, line));
}

int32_t UI_TextEditor::GetLineFromPosition(int32_t position) { return QueryInt(SCI_LINEFROMPOSITION, position); }
// The line just past the last gives the end of the document; lines beyond that give -1.
int32_t UI_TextEditor::GetPositionFromLine(int32_t line) { return QueryInt(SCI_POSITIONFROMLINE, line); }
int32_t UI_TextEditor::GetPositionBefore(int32_t position) { return QueryInt(SCI_POSITIONBEFORE, position); }
int32_t UI_TextEditor::GetPositionAfter(int32_t position) { return QueryInt(SCI_POSITIONAFTER, position); }

char UI_TextEditor::GetCharacterAt(int32_t position)
{
    // This is the same byte as in GetCharAt, but where char is signed a byte above 127 comes out
    // negative.
    return static_cast<char>(static_cast<unsigned char>(QueryInt(SCI_GETCHARAT, position) & 0xFF));
}

int32_t UI_TextEditor::GetLineEndPosition(int32_t line) { return QueryInt(SCI_GETLINEENDPOSITION, line); }

// Tabs, indentation and braces.

void UI_TextEditor::SetTabWidth(int32_t width) { SetCommand(SCI_SETTABWIDTH, width); }
int32_t UI_TextEditor::GetTabWidth() { return QueryInt(SCI_GETTABWIDTH); }
void UI_TextEditor::SetUseTabs(bool useTabs) { SetCommand(SCI_SETUSETABS, useTabs); }
bool UI_TextEditor::GetUseTabs() { return QueryBool(SCI_GETUSETABS); }
void UI_TextEditor::SetIndentWidth(int32_t width) { SetCommand(SCI_SETINDENT, width); }
// Scintilla stores 0 for "as wide as a tab", so a result of 0 means that GetTabWidth holds the
// real width.
int32_t UI_TextEditor::GetIndentWidth() { return QueryInt(SCI_GETINDENT); }
// The indentation is given in columns, and Scintilla picks the characters: 8 columns with a tab
// width of 4 become two tabs when tabs are in use, else eight spaces.
void UI_TextEditor::SetLineIndentation(int32_t line, int32_t columns) { SetCommand(SCI_SETLINEINDENTATION, line, columns); }
int32_t UI_TextEditor::GetLineIndentation(int32_t line) { return QueryInt(SCI_GETLINEINDENTATION, line); }
int32_t UI_TextEditor::GetLineIndentPosition(int32_t line) { return QueryInt(SCI_GETLINEINDENTPOSITION, line); }
void UI_TextEditor::SetTabIndents(bool tabIndents) { SetCommand(SCI_SETTABINDENTS, tabIndents); }
void UI_TextEditor::SetBackspaceUnindents(bool unindents) { SetCommand(SCI_SETBACKSPACEUNINDENTS, unindents); }
void UI_TextEditor::SetBraceBadLight(int32_t position) { SetCommand(SCI_BRACEBADLIGHT, position); }
void UI_TextEditor::SetHighlightGuide(int32_t column) { SetCommand(SCI_SETHIGHLIGHTGUIDE, column); }
// Scintilla takes -1 for both positions to remove the highlight.
void UI_TextEditor::SetBraceHighlight(int32_t first, int32_t second) { SetCommand(SCI_BRACEHIGHLIGHT, first, second); }
// The result is -1 without a match. Scintilla accepts a partner only if it has the same style as
// the first brace or lies in text not yet styled, so a brace in a string does not pair with one in
// code. The last 0 is a value the message requires.
int32_t UI_TextEditor::GetBraceMatch(int32_t position) { return QueryInt(SCI_BRACEMATCH, position, 0); }

void UI_TextEditor::EnableAutoIndent(bool enable)
{
    // The handler exists only from its creation in the constructor to its reset in the destructor;
    // outside that span the call does nothing.
    if (indentHandler_)
        indentHandler_->EnableAutoIndent(enable);
}

void UI_TextEditor::EnableBraceMatching(bool enable)
{
    if (indentHandler_)
        indentHandler_->EnableBraceMatching(enable);
}

void UI_TextEditor::EnableBraceInsert(bool enable)
{
    if (indentHandler_)
        indentHandler_->EnableBraceInsert(enable);
}

void UI_TextEditor::EnableContextMenu(bool enable) { SetCommand(SCI_USEPOPUP, enable ? 1 : 0); }

// Target, search and replace.

void UI_TextEditor::SetTargetStart(int32_t position) { SetCommand(SCI_SETTARGETSTART, position); }
// After a successful search in the target, Scintilla moves the target to the match, so this and
// GetTargetEnd then give the bounds of the match.
int32_t UI_TextEditor::GetTargetStart() { return QueryInt(SCI_GETTARGETSTART); }
void UI_TextEditor::SetTargetEnd(int32_t position) { SetCommand(SCI_SETTARGETEND, position); }
int32_t UI_TextEditor::GetTargetEnd() { return QueryInt(SCI_GETTARGETEND); }
void UI_TextEditor::SetTargetFromSelection() { DoCommand(SCI_TARGETFROMSELECTION, 0, 0); }
// The flags are kept by the search handler, not here. The search calls use the handler without a
// null test, so they need a fully constructed editor.
void UI_TextEditor::SetSearchFlag(SearchFlag flag, bool on) { searchHandler_->SetSearchFlag(flag, on); }
bool UI_TextEditor::GetSearchFlag(SearchFlag flag) { return searchHandler_->GetSearchFlag(flag); }
void UI_TextEditor::SetSearchFlags(int32_t flags) { searchHandler_->SetSearchFlags(flags); }
int32_t UI_TextEditor::GetSearchFlags() { return searchHandler_->GetSearchFlags(); }
// The second argument gives the direction: false here, true in FindPrev.
void UI_TextEditor::FindNext(const TextString& find) { searchHandler_->Find(find, false); }
void UI_TextEditor::FindPrev(const TextString& find) { searchHandler_->Find(find, true); }

void UI_TextEditor::ReplaceOnce(const TextString& find, const TextString& replacement)
{
    searchHandler_->ReplaceOnce(find, replacement);
}

void UI_TextEditor::ReplaceAll(const TextString& find, const TextString& replacement)
{
    searchHandler_->ReplaceAll(find, replacement);
}

int32_t UI_TextEditor::FindCount(const TextString& find, int32_t start, int32_t end)
{
    return searchHandler_->FindCount(find, start, end);
}

// Modes, code page and keys.

void UI_TextEditor::SetReadOnlyMode(bool readOnly) { SetCommand(SCI_SETREADONLY, readOnly); }
bool UI_TextEditor::GetReadOnly() { return QueryBool(SCI_GETREADONLY); }

void UI_TextEditor::SetWrapMode(WrapMode mode)
{
    // A value outside the enumeration falls through to 0, no wrapping.
    SetCommand(SCI_SETWRAPMODE, mode == WrapMode::WORD ? 1 : mode == WrapMode::CHAR ? 2 : 0);
}

WrapMode UI_TextEditor::GetWrapMode()
{
    const int32_t mode = QueryInt(SCI_GETWRAPMODE);
    // Scintilla's whitespace wrapping, mode 3, has no counterpart in WrapMode and is read as NONE.
    return mode == 1 ? WrapMode::WORD : mode == 2 ? WrapMode::CHAR : WrapMode::NONE;
}

// Scintilla handles text as UTF-8 only with code page 65001. With 0 each byte is a character, so
// position steps can stop inside a multi-byte one.
void UI_TextEditor::SetCodePage(int32_t codePage) { SetCommand(SCI_SETCODEPAGE, codePage); }
int32_t UI_TextEditor::GetCodePage() { return QueryInt(SCI_GETCODEPAGE); }

void UI_TextEditor::ClearShortcut(int16_t key, uint8_t modifiers, bool clear)
{
    constexpr int32_t kShift = 1;
    constexpr int32_t kControl = 2;
    constexpr int32_t kAlt = 4;
    // The ShortcutFlag bits differ from Scintilla's and need translating one by one: Control 1
    // becomes 2, Shift 2 becomes 1 and Alt 16 becomes 4.
    const int32_t component = (modifiers & kShortcut_Control ? kControl : 0) | (modifiers & kShortcut_Shift ? kShift : 0) |
                              (modifiers & kShortcut_Alt ? kAlt : 0);
    // Scintilla wants the key in the low 16 bits and the modifiers above them: key 90 with Control
    // is 90 + (2 << 16) = 131162. A negative key would borrow from the modifier part.
    const int32_t definition = key + (component << 16);
    // The last 0 is the command to bind for SCI_ASSIGNCMDKEY; SCI_CLEARCMDKEY does not use it.
    DoCommand(clear ? SCI_CLEARCMDKEY : SCI_ASSIGNCMDKEY, definition, 0);
}

void UI_TextEditor::ClearAllShortcuts() { DoCommand(SCI_CLEARALLCMDKEYS, 0, 0); }

void UI_TextEditor::ClearExtendedShortcuts()
{
    for (const int16_t key : {90, 89, 88, 67, 86, 65, 68, 85})
        ClearShortcut(key, kShortcut_Control, true);
    // Key 85 needs a second call because each modifier set is a binding of its own: Control alone
    // gives 131157, Control with Shift 196693.
    ClearShortcut(85, kShortcut_Control | kShortcut_Shift, true);
}

// Lexer and styles by unit.

void UI_TextEditor::SetLexer(Lexer lexer) { SetCommand(SCI_SETLEXER, UI_TextStyle::ConvertFromLexer(lexer)); }
Lexer UI_TextEditor::GetLexer() { return UI_TextStyle::ConvertToLexer(QueryInt(SCI_GETLEXER)); }

void UI_TextEditor::SetLexerWordList(int32_t set, const TextString& words)
{
    // The cast turns a negative set into a huge number, so one comparison refuses both ends: -1
    // becomes 4294967295, which is above 8.
    if (static_cast<uint32_t>(set) <= kMaxWordList)
        SetCommand(SCI_SETKEYWORDS, set, words);
}

// From 0 to -1 means the whole document, so the cost grows with the text.
void UI_TextEditor::Colorize() { DoCommand(SCI_COLOURISE, 0, -1); }

// Value selects the SetCommand overload: text for a font name, a colour, or an int32_t for sizes
// and for flags passed as 1 or 0. The template is defined in this source file, so other source
// files cannot instantiate it from the header.
template <typename Value>
void UI_TextEditor::SetStyleAttribute(int32_t style, uint32_t message, const Value& value)
{
    if (IsStyleNumber(style))
        SetCommand(message, style, value);
}

void UI_TextEditor::SetFontName(LexerUnit unit, const TextString& name)
{
    // A unit without a style number converts to -1, which SetStyleAttribute drops, so such a call
    // changes nothing. The other setters by unit behave the same.
    SetStyleAttribute(UI_TextStyle::ConvertFromLexerUnit(unit), SCI_STYLESETFONT, name);
}

void UI_TextEditor::SetFontSize(LexerUnit unit, int32_t points)
{
    SetStyleAttribute(UI_TextStyle::ConvertFromLexerUnit(unit), SCI_STYLESETSIZE, points);
}

void UI_TextEditor::SetForeColor(LexerUnit unit, const ColorRGBA& colour)
{
    SetStyleAttribute(UI_TextStyle::ConvertFromLexerUnit(unit), SCI_STYLESETFORE, colour);
}

void UI_TextEditor::SetBackColor(LexerUnit unit, const ColorRGBA& colour)
{
    SetStyleAttribute(UI_TextStyle::ConvertFromLexerUnit(unit), SCI_STYLESETBACK, colour);
}

void UI_TextEditor::SetBold(LexerUnit unit, bool bold)
{
    SetStyleAttribute(UI_TextStyle::ConvertFromLexerUnit(unit), SCI_STYLESETBOLD, bold ? 1 : 0);
}

void UI_TextEditor::SetItalic(LexerUnit unit, bool italic)
{
    SetStyleAttribute(UI_TextStyle::ConvertFromLexerUnit(unit), SCI_STYLESETITALIC, italic ? 1 : 0);
}

// The message has no arguments; the 0 is there because each SetCommand overload takes at least one
// value.
void UI_TextEditor::StyleClearAll() { SetCommand(SCI_STYLECLEARALL, 0); }

void UI_TextEditor::SetKeywords(int32_t set, const char* words)
{
    // The words go directly to the view, so neither a gate nor the 0 to 8 check of
    // SetLexerWordList applies. A null pointer is passed on as an empty list.
    if (view_)
        view_->SendText(SCI_SETKEYWORDS, set, words ? words : "");
}

void UI_TextEditor::SetStyleCount(int32_t bits) { SetCommand(SCI_SETSTYLEBITS, bits); }
int32_t UI_TextEditor::GetMaxStyleCount() { return QueryInt(SCI_GETSTYLEBITSNEEDED); }

// Autocompletion and call tips.

void UI_TextEditor::ShowAutoCompleteList(int32_t typed, const TextString& list) { SetCommand(SCI_AUTOCSHOW, typed, list); }
void UI_TextEditor::CommitAutoComplete() { DoCommand(SCI_AUTOCCOMPLETE, 0, 0); }
void UI_TextEditor::CancelAutoComplete() { DoCommand(SCI_AUTOCCANCEL, 0, 0); }
void UI_TextEditor::SetAutoCompleteCancelAtStart(bool cancel) { SetCommand(SCI_AUTOCSETCANCELATSTART, cancel); }
bool UI_TextEditor::IsAutoCompleteActive() { return QueryBool(SCI_AUTOCACTIVE); }
int32_t UI_TextEditor::GetAutoCompletePosition() { return QueryInt(SCI_AUTOCPOSSTART); }
// Typing one of these characters while the list is open accepts the chosen entry and then adds the
// character; the stop characters below close the list without accepting.
void UI_TextEditor::SetAutoCompleteFillChars(const TextString& characters) { SetCommand(SCI_AUTOCSETFILLUPS, characters); }
void UI_TextEditor::SetAutoCompleteStopChars(const TextString& characters) { SetCommand(SCI_AUTOCSTOPS, characters); }
void UI_TextEditor::ShowToolTip(int32_t position, const TextString& text) { SetCommand(SCI_CALLTIPSHOW, position, text); }
void UI_TextEditor::CancelToolTip() { DoCommand(SCI_CALLTIPCANCEL, 0, 0); }
bool UI_TextEditor::IsToolTipActive() { return QueryBool(SCI_CALLTIPACTIVE); }
int32_t UI_TextEditor::GetToolTipPosition() { return QueryInt(SCI_CALLTIPPOSSTART); }
void UI_TextEditor::SetToolTipHighlight(int32_t start, int32_t end) { SetCommand(SCI_CALLTIPSETHLT, start, end); }
void UI_TextEditor::SetToolTipFore(const ColorRGBA& colour) { SetCommand(SCI_CALLTIPSETFORE, colour); }
void UI_TextEditor::SetToolTipBack(const ColorRGBA& colour) { SetCommand(SCI_CALLTIPSETBACK, colour); }
void UI_TextEditor::SetToolTipHighlightFore(const ColorRGBA& colour) { SetCommand(SCI_CALLTIPSETFOREHLT, colour); }
// Switches call tips to Scintilla's own call tip style. The tab size is in pixels, and a value
// below 1 gives tabs no special treatment.
void UI_TextEditor::SetToolTipUseStyle(int32_t tabSize) { SetCommand(SCI_CALLTIPUSESTYLE, tabSize); }

// Styles by number.

void UI_TextEditor::SetStyleFont(int32_t style, const TextString& name) { SetStyleAttribute(style, SCI_STYLESETFONT, name); }

void UI_TextEditor::SetStyleFontSize(int32_t style, int32_t points)
{
    SetStyleAttribute(style, SCI_STYLESETSIZE, points);
}

void UI_TextEditor::SetStyleForegroundColor(int32_t style, const ColorRGBA& colour)
{
    SetStyleAttribute(style, SCI_STYLESETFORE, colour);
}

void UI_TextEditor::SetStyleBackgroundColor(int32_t style, const ColorRGBA& colour)
{
    SetStyleAttribute(style, SCI_STYLESETBACK, colour);
}

ColorRGBA UI_TextEditor::GetStyleBackgroundColor(int32_t style)
{
    ColorRGBA colour{0, 0, 0, 1};
    // SetStyleAttribute can only send, so the range test is repeated for this read.
    if (IsStyleNumber(style))
        GetCommand(SCI_STYLEGETBACK, style, colour);
    return colour;
}

void UI_TextEditor::SetStyleEOLFilled(int32_t style, bool filled)
{
    // A filled style carries its background from the line end to the right edge of the view.
    SetStyleAttribute(style, SCI_STYLESETEOLFILLED, filled ? 1 : 0);
}

void UI_TextEditor::SetStyleBold(int32_t style, bool bold) { SetStyleAttribute(style, SCI_STYLESETBOLD, bold ? 1 : 0); }

void UI_TextEditor::SetStyleItalic(int32_t style, bool italic)
{
    SetStyleAttribute(style, SCI_STYLESETITALIC, italic ? 1 : 0);
}

void UI_TextEditor::SetSelectionBack(bool use, const ColorRGBA& colour) { SetCommand(SCI_SETSELBACK, use, colour); }
void UI_TextEditor::SetSelectionFore(bool use, const ColorRGBA& colour) { SetCommand(SCI_SETSELFORE, use, colour); }

// Margins, folding and markers.

void UI_TextEditor::ShowLineNumbers(bool show) { marginHandler_->ShowLineNumbers(show); }
bool UI_TextEditor::LineNumbersShown() { return marginHandler_->LineNumbersShown(); }

int32_t UI_TextEditor::GetTotalLeftMarginWidth()
{
    int32_t total = 0;
    // With margin widths 40, 0, 16, 0 and 0 and a left padding of 1, the result is 57.
    for (int32_t margin = 0; margin < kMarginCount; ++margin)
        total += QueryInt(SCI_GETMARGINWIDTHN, margin);
    // Adds the blank strip between the margins and the text, which belongs to no numbered margin.
    // The 0 is an unused value.
    return total + QueryInt(SCI_GETMARGINLEFT, 0);
}

void UI_TextEditor::EnableFolding() { marginHandler_->EnableFolding(); }
void UI_TextEditor::SetFoldingPreset(FoldingPreset preset) { marginHandler_->SetFoldingPreset(preset); }
void UI_TextEditor::ShowFoldingMargin(bool show) { marginHandler_->ShowFoldingMargin(show); }
bool UI_TextEditor::FoldingMarginShown() { return marginHandler_->FoldingMarginShown(); }
void UI_TextEditor::ToggleFold(int32_t line) { DoCommand(SCI_TOGGLEFOLD, line, 0); }
void UI_TextEditor::ToggleFold() { marginHandler_->ToggleFold(); }
void UI_TextEditor::ToggleAllFolds() { marginHandler_->ToggleAllFolds(); }
// Scintilla returns the given line itself if it is a contracted header, and -1 if none follows. A
// loop over the folds must go on from the result plus 1, or it stays on the same line.
int32_t UI_TextEditor::FindNextFold(int32_t line) { return QueryInt(SCI_CONTRACTEDFOLDNEXT, line); }
void UI_TextEditor::EnsureLineVisible(int32_t line) { DoCommand(SCI_ENSUREVISIBLEENFORCEPOLICY, line, 0); }
// Every line past the last has the base level and no header, so the component's walk down from any of them gives
// what it gives from the line just past the last: asked there, the walk covers the document's lines only.
int32_t UI_TextEditor::GetFoldParent(int32_t line) { return QueryInt(SCI_GETFOLDPARENT, std::min(line, GetLineCount())); }
void UI_TextEditor::EnableMarkersOnClick() { marginHandler_->EnableMarkersOnClick(); }
void UI_TextEditor::MarkerClearAll() { marginHandler_->MarkerClearAll(); }
void UI_TextEditor::MarkerNext(bool forward, bool select) { marginHandler_->MarkerNext(forward, select); }
void UI_TextEditor::MarkerToggle(int32_t line) { marginHandler_->MarkerToggle(line); }

// Indicators.

void UI_TextEditor::SetIndicatorStyle(int32_t indicator, int32_t style) { SetCommand(SCI_INDICSETSTYLE, indicator, style); }

void UI_TextEditor::SetIndicatorForegroundColor(int32_t indicator, const ColorRGBA& colour)
{
    SetCommand(SCI_INDICSETFORE, indicator, colour);
}

// The component remembers this indicator, and the fill and clear calls act on it, so it has to be
// set before them.
void UI_TextEditor::SetIndicatorCurrent(int32_t indicator) { SetCommand(SCI_SETINDICATORCURRENT, indicator); }
void UI_TextEditor::SetIndicatorValue(int32_t value) { SetCommand(SCI_SETINDICATORVALUE, value); }
// The second value is a length, not an end: 10 and 5 mark positions 10 to 14. The fill uses the
// last value given to SetIndicatorValue.
void UI_TextEditor::SetIndicatorFillRange(int32_t position, int32_t length) { DoCommand(SCI_INDICATORFILLRANGE, position, length); }
void UI_TextEditor::SetIndicatorClearRange(int32_t position, int32_t length) { DoCommand(SCI_INDICATORCLEARRANGE, position, length); }

int32_t UI_TextEditor::GetIndicatorValueAt(int32_t indicator, int32_t position)
{
    // The indicator is named in the call, so the current one neither matters nor changes.
    return QueryInt(SCI_INDICATORVALUEAT, indicator, position);
}

// Comments.

void UI_TextEditor::CommentSelection() { commentHandler_->CommentSelection(); }
void UI_TextEditor::UncommentSelection() { commentHandler_->UncommentSelection(); }

}
