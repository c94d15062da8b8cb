// The code editor control: a node holding the editing component, its typed command gates, notifications and
// operations, with the search, margin, indent and comment handlers.
#pragma once

#include "qeltexteditor/QELScintillaView.h"
#include "qeltexteditor/TextTypes.h"
#include "qeltexteditor/UI_TextNotification.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <utility>

namespace editing {
struct SCNotification;
}

namespace qeltexteditor {

class CommentHandler;
class IndentHandler;
class MarginHandler;
class SearchHandler;

// Operations run inward: a public method calls a gate or a query, which reaches the component
// through view_. Notifications run outward: OnNotify copies the component's record into a
// UI_TextNotification and passes it to one of the three Handle methods, which call the margin or
// indent handler. Handlers hold the editor's pointer and act through it, so handling one
// notification can set off further operations. Positions are byte offsets and lines count from 0,
// as in Scintilla.
class UI_TextEditor : public qelui::ui::OS_ViewContainer, public UI_TextNotificationHandler {
public:
    UI_TextEditor();
    ~UI_TextEditor() override;

    // Toolkit integration.
    void UI_SetLocalRectF(const qelui::ui::RectF& rect) override;
    // The target is not looked at; the answer depends on the event and on the view having its
    // window.
    bool UI_DoKeyboardEvent(qelui::ui::UI_Node* target, const qelui::ui::KeyboardEvent& event) override;
    bool UI_HandleOSEvent(qelui::ui::OS_Event* event) override;
    // Appends at most one rectangle and leaves the entries already in the list.
    void UI_GetOSControlClipRects(qelui::ui::OSControlClipRects* rects) const override;

    // Documents.
    virtual void SetDocument(void* document);
    // Scintilla adds no reference for the caller, so the pointer is good only while something
    // else, such as the view, holds the document. Null without a view.
    virtual void* GetDocument();
    // The new document is not shown yet and carries one reference that belongs to the caller. Pass
    // it to SetDocument to show it, and give the reference up with ReleaseDocument. Null without a
    // view.
    virtual void* CreateDocument();
    virtual void ReleaseDocument(void* document);

    // Text.
    virtual void SetText(const TextString& text);
    virtual void AddText(const TextString& text);
    // Does nothing when no text is selected; AddText and ReplaceSelection insert in that case.
    virtual void ReplaceTextW(const TextString& text);
    // In Scintilla a position of -1 stands for the caret.
    virtual void InsertText(const TextString& text, int32_t position);
    virtual TextString GetText();
    virtual TextString GetSelectedText();
    // Like GetLine, the text includes the line end characters, if the line has any.
    virtual TextString GetCurrentLine();
    virtual TextString GetLine(int32_t line);
    // One byte, not a character: a multi-byte character needs several calls. Scintilla gives 0
    // past the end of the document.
    virtual unsigned char GetCharAt(int32_t position);
    // At position 0 there is nothing before, and Scintilla stays at 0, so this gives the first
    // byte.
    virtual unsigned char GetCharBefore(int32_t position);
    virtual unsigned char GetCharAfter(int32_t position);
    virtual unsigned char GetStyleAt(int32_t position);

    // Clipboard, undo and focus.
    virtual bool CanPaste();
    virtual void Paste();
    virtual bool CanCopy();
    virtual void Copy();
    virtual bool CanCut();
    virtual void Cut();
    virtual bool CanClear();
    virtual void Clear();
    virtual bool CanUndo();
    virtual void Undo();
    virtual bool CanRedo();
    virtual void Redo();
    // All changes up to the matching EndUndoAction are undone in one step. Pairs may nest, and
    // each begin needs its end, or later edits keep joining the same step.
    virtual void BeginUndoAction();
    virtual void EndUndoAction();
    // Scintilla also sets the save point here, so the document then counts as unmodified.
    virtual void EmptyUndoCollection();
    virtual void CollectUndo(bool collect);
    virtual bool IsCollectingUndo();
    virtual void SetFocus(bool focus);
    virtual bool GetFocus();

    // Selection and caret.
    virtual void SelectAll();
    virtual void DuplicateSelection();
    virtual void SelectionToLower();
    virtual void SelectionToUpper();
    virtual void ReplaceSelection(const TextString& text);
    // First the anchor, second the caret.
    virtual void SetSelection(std::pair<int32_t, int32_t> selection);
    // The start and end in document order, not anchor and caret. After a selection made backward
    // from 9 to 5 it gives 5 and 9, and passing that to SetSelection puts the caret at 9 instead
    // of 5.
    virtual std::pair<int32_t, int32_t> GetSelection();
    virtual void SetSelectionStart(int32_t position);
    virtual int32_t GetSelectionStart();
    // The index n runs from 0 to GetSelections() - 1.
    virtual int32_t GetSelectionNStart(int32_t n);
    virtual int32_t GetSelectionNEnd(int32_t n);
    // At least 1 in Scintilla, since a caret without selected text counts as an empty selection.
    virtual int32_t GetSelections();
    // Scintilla's own mode number, for stream, rectangular, line or thin selections; unlike the
    // wrap mode it is not turned into an enumeration.
    virtual int32_t GetSelectionMode();
    virtual void SetSelectionEnd(int32_t position);
    virtual int32_t GetSelectionEnd();
    virtual int32_t GetMainSelection();
    // The number of columns the caret of selection n stands beyond the end of its line.
    virtual int32_t GetSelectionCaretVirtualSpace(int32_t n);
    virtual bool HasSelection();
    virtual int32_t GetCurrentPosition();
    virtual int32_t GetXForPosition(int32_t position);
    virtual int32_t GetYForPosition(int32_t position);
    virtual int32_t GetLineHeight(int32_t line);
    virtual void SetCurrentPosition(int32_t position);
    virtual void GoToLine(int32_t line);
    // Both values are relative to the current view; positive ones go right and down.
    virtual void Scroll(int32_t columns, int32_t lines);
    virtual void ScrollToCaret();
    // Sends the same message as SetCurrentPosition, so the two are interchangeable.
    virtual void GoToPosition(int32_t position);
    virtual void SetEndAtLastLine(bool endAtLastLine);
    virtual bool GetEndAtLastLine();

    // Lines and positions.
    virtual int32_t GetLength();
    // An empty document still has one line, so the last line is always this count less 1.
    virtual int32_t GetLineCount();
    virtual int32_t GetLineLength(int32_t line);
    // Columns take tabs at their width: after one leading tab of width 4 the position is 1 but the
    // column 4.
    virtual int32_t GetColumn(int32_t position);
    virtual int32_t GetColumn();
    virtual int32_t GetCurrentLineNumber();
    // A document line, fit to be handed back to SetCurrentScrollPosition; the component itself
    // scrolls by display lines.
    virtual int32_t GetCurrentScrollPosition();
    virtual void SetCurrentScrollPosition(int32_t line);
    virtual int32_t GetLineFromPosition(int32_t position);
    virtual int32_t GetPositionFromLine(int32_t line);
    virtual int32_t GetPositionBefore(int32_t position);
    virtual int32_t GetPositionAfter(int32_t position);
    virtual char GetCharacterAt(int32_t position);
    virtual int32_t GetLineEndPosition(int32_t line);

    // Tabs, indentation and braces.
    virtual void SetTabWidth(int32_t width);
    virtual int32_t GetTabWidth();
    virtual void SetUseTabs(bool useTabs);
    virtual bool GetUseTabs();
    virtual void SetIndentWidth(int32_t width);
    virtual int32_t GetIndentWidth();
    virtual void SetLineIndentation(int32_t line, int32_t columns);
    virtual int32_t GetLineIndentation(int32_t line);
    // The position of the first character after the line's indentation, whereas GetLineIndentation
    // gives a width in columns.
    virtual int32_t GetLineIndentPosition(int32_t line);
    virtual void SetTabIndents(bool tabIndents);
    virtual void SetBackspaceUnindents(bool unindents);
    virtual void SetBraceBadLight(int32_t position);
    virtual void SetHighlightGuide(int32_t column);
    virtual void SetBraceHighlight(int32_t first, int32_t second);
    virtual int32_t GetBraceMatch(int32_t position);
    virtual void EnableAutoIndent(bool enable);
    virtual void EnableBraceMatching(bool enable);
    virtual void EnableBraceInsert(bool enable);
    virtual void EnableContextMenu(bool enable);

    // Target, search and replace.
    virtual void SetTargetStart(int32_t position);
    virtual int32_t GetTargetStart();
    virtual void SetTargetEnd(int32_t position);
    virtual int32_t GetTargetEnd();
    virtual void SetTargetFromSelection();
    virtual void SetSearchFlag(SearchFlag flag, bool on);
    virtual bool GetSearchFlag(SearchFlag flag);
    // Takes the whole mask of SearchFlag bits, where SetSearchFlag handles a single flag.
    virtual void SetSearchFlags(int32_t flags);
    virtual int32_t GetSearchFlags();
    virtual void FindNext(const TextString& find);
    virtual void FindPrev(const TextString& find);
    virtual void ReplaceOnce(const TextString& find, const TextString& replacement);
    virtual void ReplaceAll(const TextString& find, const TextString& replacement);
    virtual int32_t FindCount(const TextString& find, int32_t start, int32_t end);

    // Modes, code page and keys.
    virtual void SetReadOnlyMode(bool readOnly);
    virtual bool GetReadOnly();
    virtual void SetWrapMode(WrapMode mode);
    virtual WrapMode GetWrapMode();
    virtual void SetCodePage(int32_t codePage);
    virtual int32_t GetCodePage();
    // Modifiers are ShortcutFlag bits; with clear the key's binding is removed, else it is bound to no command.
    virtual void ClearShortcut(int16_t key, uint8_t modifiers, bool clear);
    // Empties the component's key map, arrows and Delete included; keys still wanted have to be
    // bound again.
    virtual void ClearAllShortcuts();
    virtual void ClearExtendedShortcuts();

    // Lexer and styles by unit.
    virtual void SetLexer(Lexer lexer);
    virtual Lexer GetLexer();
    // Sets outside 0 to 8 are ignored.
    virtual void SetLexerWordList(int32_t set, const TextString& words);
    virtual void Colorize();
    virtual void SetFontName(LexerUnit unit, const TextString& name);
    virtual void SetFontSize(LexerUnit unit, int32_t points);
    virtual void SetForeColor(LexerUnit unit, const ColorRGBA& colour);
    virtual void SetBackColor(LexerUnit unit, const ColorRGBA& colour);
    virtual void SetBold(LexerUnit unit, bool bold);
    virtual void SetItalic(LexerUnit unit, bool italic);
    // Gives all styles the attributes of Scintilla's default style. Set the default first, then
    // call this, then the single styles, because anything set on them earlier is overwritten.
    virtual void StyleClearAll();
    virtual void SetKeywords(int32_t set, const char* words);
    // Counts bits, not styles: 5 bits allow 32 styles. GetMaxStyleCount likewise returns the bits
    // the current lexer needs.
    virtual void SetStyleCount(int32_t bits);
    virtual int32_t GetMaxStyleCount();

    // Autocompletion and call tips.
    virtual void ShowAutoCompleteList(int32_t typed, const TextString& list);
    virtual void CommitAutoComplete();
    virtual void CancelAutoComplete();
    // With true the list closes when the caret returns to where it opened; with false only when it
    // moves before the word being completed.
    virtual void SetAutoCompleteCancelAtStart(bool cancel);
    virtual bool IsAutoCompleteActive();
    virtual int32_t GetAutoCompletePosition();
    virtual void SetAutoCompleteFillChars(const TextString& characters);
    virtual void SetAutoCompleteStopChars(const TextString& characters);
    virtual void ShowToolTip(int32_t position, const TextString& text);
    virtual void CancelToolTip();
    virtual bool IsToolTipActive();
    virtual int32_t GetToolTipPosition();
    // Offsets into the tip's text, the end excluded: 4 and 7 highlight the characters 4, 5 and 6.
    virtual void SetToolTipHighlight(int32_t start, int32_t end);
    virtual void SetToolTipFore(const ColorRGBA& colour);
    virtual void SetToolTipBack(const ColorRGBA& colour);
    virtual void SetToolTipHighlightFore(const ColorRGBA& colour);
    virtual void SetToolTipUseStyle(int32_t tabSize);

    // Styles by number.
    virtual void SetStyleFont(int32_t style, const TextString& name);
    virtual void SetStyleFontSize(int32_t style, int32_t points);
    virtual void SetStyleForegroundColor(int32_t style, const ColorRGBA& colour);
    virtual void SetStyleBackgroundColor(int32_t style, const ColorRGBA& colour);
    // Opaque black for a style outside 0 to 255, or when the query is refused; the result does not
    // tell this from a style that really is black.
    virtual ColorRGBA GetStyleBackgroundColor(int32_t style);
    virtual void SetStyleEOLFilled(int32_t style, bool filled);
    virtual void SetStyleBold(int32_t style, bool bold);
    virtual void SetStyleItalic(int32_t style, bool italic);
    // With use false, Scintilla ignores the colour and returns to its default.
    virtual void SetSelectionBack(bool use, const ColorRGBA& colour);
    virtual void SetSelectionFore(bool use, const ColorRGBA& colour);

    // Margins, folding and markers.
    virtual void ShowLineNumbers(bool show);
    virtual bool LineNumbersShown();
    virtual int32_t GetTotalLeftMarginWidth();
    virtual void EnableFolding();
    virtual void SetFoldingPreset(FoldingPreset preset);
    virtual void ShowFoldingMargin(bool show);
    virtual bool FoldingMarginShown();
    virtual void ToggleFold(int32_t line);
    // Leaves the choice of line to the margin handler, where the overload above goes straight to
    // the component.
    virtual void ToggleFold();
    virtual void ToggleAllFolds();
    virtual int32_t FindNextFold(int32_t line);
    // Opens the folds that hide the line and scrolls to it by the component's visibility policy.
    virtual void EnsureLineVisible(int32_t line);
    // Scintilla gives -1 for a line without a parent.
    virtual int32_t GetFoldParent(int32_t line);
    virtual void EnableMarkersOnClick();
    virtual void MarkerClearAll();
    virtual void MarkerNext(bool forward, bool select);
    virtual void MarkerToggle(int32_t line);

    // Indicators.
    virtual void SetIndicatorStyle(int32_t indicator, int32_t style);
    virtual void SetIndicatorForegroundColor(int32_t indicator, const ColorRGBA& colour);
    // Takes effect through later calls of SetIndicatorFillRange and SetIndicatorClearRange;
    // nothing is drawn by this call.
    virtual void SetIndicatorCurrent(int32_t indicator);
    virtual void SetIndicatorValue(int32_t value);
    virtual void SetIndicatorFillRange(int32_t position, int32_t length);
    virtual void SetIndicatorClearRange(int32_t position, int32_t length);
    virtual int32_t GetIndicatorValueAt(int32_t indicator, int32_t position);

    // Comments.
    virtual void CommentSelection();
    virtual void UncommentSelection();

    // A notification record of the component; the handler's result.
    virtual bool OnNotify(editing::SCNotification* record);

    bool HandleMarginClick(UI_TextNotification* notification) override;
    bool HandleModified(UI_TextNotification* notification) override;
    // Always returns false, even after the indent handler has acted on the notification.
    bool HandleNotification(UI_TextNotification* notification) override;

    // The parts the editor owns; the view and handlers live as long as the editor.
    QELScintillaView* GetView() const { return view_.get(); }
    // Like the other getters here, this returns a plain pointer without adding a reference.
    SearchHandler* GetSearchHandler() const { return searchHandler_.get(); }
    IndentHandler* GetIndentHandler() const { return indentHandler_.get(); }
    MarginHandler* GetMarginHandler() const { return marginHandler_.get(); }

    // The kind a component notification code maps to.
    static int32_t NotificationKind(uint32_t code);

protected:
    // Command gates: each passes only its own list of messages; any other is not sent, leaves the out-value as it
    // was, and DoCommand answers 0.
    virtual int32_t DoCommand(uint32_t message, int32_t word, int32_t value);
    virtual void SetCommand(uint32_t message, int32_t word, const ColorRGBA& colour);
    virtual void SetCommand(uint32_t message, const ColorRGBA& colour);
    virtual void SetCommand(uint32_t message, int32_t word, const TextString& text);
    virtual void SetCommand(uint32_t message, const TextString& first, const TextString& second);
    virtual void SetCommand(uint32_t message, const TextString& text);
    virtual void SetCommand(uint32_t message, int32_t word, int32_t value);
    virtual void SetCommand(uint32_t message, int32_t word);
    // The type of the out-value selects the gate, and a reference to int32_t or bool takes no
    // other type, so the variable must be declared to match the message.
    virtual void GetCommand(uint32_t message, int32_t word, ColorRGBA& out);
    virtual void GetCommand(uint32_t message, int32_t word, const TextString& text, int32_t& out);
    virtual void GetCommand(uint32_t message, int32_t word, TextString& out);
    virtual void GetCommand(uint32_t message, int32_t word, int32_t value, int32_t& out);
    virtual void GetCommand(uint32_t message, int32_t word, int32_t& out);
    virtual void GetCommand(uint32_t message, int32_t& out);
    virtual void GetCommand(uint32_t message, int32_t word, bool& out);
    virtual void GetCommand(uint32_t message, bool& out);

private:
    // The handlers are friends so that they can use the protected gates and private queries; a new
    // handler needs the same line.
    friend class CommentHandler;
    friend class IndentHandler;
    friend class MarginHandler;
    friend class SearchHandler;

    bool Ready() const { return view_ && view_->HasWindow(); }
    void GetStringProperty(uint32_t message, int32_t word, TextString& out, int32_t length);
    // The two steps of a text query: the length the component asks for, then the text.
    TextString QueryText(uint32_t message);
    // Queries of one result that start from 0, so a refused message or a missing view gives 0.
    int32_t QueryInt(uint32_t message);
    int32_t QueryInt(uint32_t message, int32_t word);
    int32_t QueryInt(uint32_t message, int32_t word, int32_t value);
    bool QueryBool(uint32_t message);
    bool QueryBool(uint32_t message, int32_t word);
    // Replaces the selection through the target; false when the selection is empty.
    bool ReplaceSelectionThroughTarget(const TextString& text);
    // Sends message, style, value for a style number of 0 to 255; nothing otherwise.
    template <typename Value>
    void SetStyleAttribute(int32_t style, uint32_t message, const Value& value);

    // Members are destroyed in reverse order, so the view, declared first, outlasts the handlers
    // even without the explicit resets.
    boost::intrusive_ptr<QELScintillaView> view_;
    boost::intrusive_ptr<MarginHandler> marginHandler_;
    boost::intrusive_ptr<IndentHandler> indentHandler_;
    boost::intrusive_ptr<SearchHandler> searchHandler_;
    boost::intrusive_ptr<CommentHandler> commentHandler_;
    // The last typed character still waiting for automatic indentation, or 0 for none.
    int32_t pendingCharacter_ = 0;
};

}
