// Line and block comments over the CPP lexer's comment styles.
#include "qeltexteditor/CommentHandler.h"

#include "qeltexteditor/ScintillaMessages.h"
#include "qeltexteditor/UI_TextEditor.h"

#include <algorithm>

namespace qeltexteditor {

using namespace sci;

namespace {

// Toggles comments by editing the document and then putting the selection or caret back on the
// same text. Both public commands go through ApplyToSelection, which restyles the document, opens
// one undo action and runs the variant for a selection or for a bare caret. The variants choose
// between line and block comments by reading styles, then shift their saved positions by the
// marker length for each insertion or removal. Those positions are plain numbers, so the order of
// edits and the arithmetic after them have to match.
constexpr int32_t kMarkerLength = 2;

}

CommentHandler::CommentHandler(UI_TextEditor* editor) : editor_(editor) {}

CommentHandler::~CommentHandler() = default;

bool CommentHandler::IsLineCommentStyle(int32_t style) { return style == 2 || style == 15; }

bool CommentHandler::IsBlockCommentStyle(int32_t style) { return style == 1 || style == 3; }

bool CommentHandler::IsLineBlank(int32_t line)
{
    return editor_->GetPositionFromLine(line) == editor_->GetLineEndPosition(line);
}

void CommentHandler::ApplyLineComment(int32_t line, int32_t column)
{
    // Columns are not positions: with a tab width of 4, column 4 behind one tab is only one
    // character into the line. SCI_FINDCOLUMN does the conversion.
    editor_->InsertText("//", editor_->QueryInt(SCI_FINDCOLUMN, line, column));
}

void CommentHandler::ApplyBlockComment(int32_t start, int32_t end)
{
    // The opening marker goes in first and pushes the end along by two. For 10 to 15, the markers
    // land at 10 and 17 and the text lies at 12 to 17.
    editor_->InsertText("/*", start);
    editor_->InsertText("*/", end + kMarkerLength);
}

void CommentHandler::CommentSelection()
{
    ApplyToSelection(&CommentHandler::CommentWithSelection, &CommentHandler::CommentWithOutSelection);
}

void CommentHandler::UncommentSelection()
{
    ApplyToSelection(&CommentHandler::UncommentWithSelection, &CommentHandler::UncommentWithOutSelection);
}

void CommentHandler::ApplyToSelection(void (CommentHandler::*withSelection)(int32_t, int32_t),
                                      void (CommentHandler::*withoutSelection)(int32_t))
{
    const int32_t caret = editor_->GetCurrentPosition();
    const int32_t start = editor_->GetSelectionStart();
    const int32_t end = editor_->GetSelectionEnd();
    // The styles decide, so they must be current.
    editor_->DoCommand(SCI_COLOURISE, 0, -1);
    // Groups the edits so that a single undo takes back the whole command. The variants return
    // early in several places, so the action is closed here and not in them.
    editor_->BeginUndoAction();
    if (start != end)
        (this->*withSelection)(start, end);
    else
        (this->*withoutSelection)(caret);
    editor_->EndUndoAction();
}

void CommentHandler::CommentWithOutSelection(int32_t position)
{
    const int32_t line = editor_->GetLineFromPosition(position);
    if (IsLineBlank(line))
        return;
    const int32_t column = editor_->GetLineIndentation(line);
    // Read before the insertion, while position still matches the text. A caret at column 6 of a
    // line indented by 4 moves on by two with its character; a caret inside the indentation stays.
    const int32_t caretColumn = editor_->QueryInt(SCI_GETCOLUMN, position);
    ApplyLineComment(line, column);
    if (caretColumn >= column)
        editor_->SetCurrentPosition(position + kMarkerLength);
}

void CommentHandler::CommentWithSelection(int32_t start, int32_t end)
{
    // Block comments do not nest, so a single commented character in the selection is enough to
    // switch to line comments.
    bool anyComment = false;
    for (int32_t position = start; position < end && !anyComment; ++position) {
        const int32_t style = editor_->GetStyleAt(position);
        anyComment = IsLineCommentStyle(style) || IsBlockCommentStyle(style);
    }
    if (!anyComment) {
        ApplyBlockComment(start, end);
        editor_->SetSelection({start + kMarkerLength, end + kMarkerLength});
        return;
    }
    const int32_t firstLine = editor_->GetLineFromPosition(start);
    int32_t lastLine = editor_->GetLineFromPosition(end);
    if (lastLine > firstLine && end == editor_->GetPositionFromLine(lastLine))
        --lastLine;
    // The markers share the smallest indentation: lines indented by 8, 4 and 12 all get theirs at
    // column 4, which keeps the relative indentation behind them.
    int32_t column = editor_->GetLineIndentation(firstLine);
    for (int32_t line = firstLine; line <= lastLine; ++line)
        if (!IsLineBlank(line))
            column = std::min(column, editor_->GetLineIndentation(line));
    bool commented = false;
    for (int32_t line = firstLine; line <= lastLine; ++line) {
        if (IsLineBlank(line))
            continue;
        ApplyLineComment(line, column);
        // The end passes one marker for each commented line, the start only one. With three lines,
        // a selection of 100 to 160 becomes 102 to 166.
        end += kMarkerLength;
        commented = true;
    }
    if (commented)
        start += kMarkerLength;
    editor_->SetSelection({start, end});
}

bool CommentHandler::HasMarkerAt(int32_t position, const char* marker)
{
    return editor_->GetCharacterAt(position) == marker[0] && editor_->GetCharacterAt(position + 1) == marker[1];
}

void CommentHandler::RemoveTwoAt(int32_t position)
{
    // This overwrites the user's selection, so callers have to keep their own positions and set
    // them again.
    editor_->SetSelection({position, position + kMarkerLength});
    editor_->ReplaceTextW("");
}

bool CommentHandler::RemoveLineComment(int32_t line)
{
    // Only a comment that begins right after the indentation qualifies; one that follows code on
    // the line is left alone.
    const int32_t position = editor_->GetLineIndentPosition(line);
    if (!IsLineCommentStyle(editor_->GetStyleAt(position)))
        return false;
    RemoveTwoAt(position);
    return true;
}

void CommentHandler::RemoveBlockComment(int32_t start, int32_t end)
{
    // Removing the opening marker moves the closing one back by two. In a comment from 10 to 20 it
    // stood at 18 and is now at 16, which is 20 - 4.
    RemoveTwoAt(start);
    RemoveTwoAt(end - 2 * kMarkerLength);
}

void CommentHandler::UncommentWithSelection(int32_t start, int32_t end)
{
    bool block = false;
    bool lineComment = false;
    bool other = false;
    for (int32_t position = start; position < end; ++position) {
        const int32_t style = editor_->GetStyleAt(position);
        if (IsBlockCommentStyle(style))
            block = true;
        else if (IsLineCommentStyle(style))
            lineComment = true;
        else
            other = true;
    }
    // Block comments must fill the whole selection. Line comments may be mixed with other styles,
    // since indentation and code can lie between them.
    if ((!block && !lineComment) || (block && (lineComment || other)))
        return;
    if (block) {
        if (HasMarkerAt(start, "/*") && HasMarkerAt(end - kMarkerLength, "*/")) {
            RemoveBlockComment(start, end);
            end -= 2 * kMarkerLength;
        } else if (start >= kMarkerLength && HasMarkerAt(start - kMarkerLength, "/*") && HasMarkerAt(end, "*/")) {
            // Takes in markers just outside the selection, the state CommentWithSelection leaves
            // behind: 12 to 17 widens to 10 to 19 and ends as 10 to 15.
            start -= kMarkerLength;
            end += kMarkerLength;
            RemoveBlockComment(start, end);
            end -= 2 * kMarkerLength;
        }
        editor_->SetSelection({start, end});
        return;
    }
    const int32_t firstLine = editor_->GetLineFromPosition(start);
    int32_t lastLine = editor_->GetLineFromPosition(end);
    if (editor_->QueryInt(SCI_GETCOLUMN, end) == 0)
        --lastLine;
    // Taken before the removal, as the start is adjusted against it. With the marker at 104, a
    // start of 110 becomes 108, 105 becomes 104 and 101 stays.
    const int32_t marker = editor_->GetLineIndentPosition(firstLine);
    if (!IsLineBlank(firstLine) && RemoveLineComment(firstLine)) {
        // A start before the marker stays where it was rather than moving onto the line before.
        start = start >= marker + kMarkerLength ? start - kMarkerLength : std::min(start, marker);
        end -= kMarkerLength;
    }
    for (int32_t line = firstLine + 1; line <= lastLine; ++line)
        if (!IsLineBlank(line) && RemoveLineComment(line))
            end -= kMarkerLength;
    editor_->SetSelection({start, end});
}

void CommentHandler::UncommentWithOutSelection(int32_t position)
{
    const int32_t line = editor_->GetLineFromPosition(position);
    if (IsLineBlank(line))
        return;
    const int32_t indentPosition = editor_->GetLineIndentPosition(line);
    // A caret in the leading blanks is judged by the first character after them, so it can still
    // uncomment the line.
    const int32_t examined = position < indentPosition ? indentPosition : position;
    if (!IsLineCommentStyle(editor_->GetStyleAt(examined)))
        return;
    // RemoveLineComment tests again at the indentation, so a caret in a comment behind code passes
    // the style test above and still changes nothing.
    if (RemoveLineComment(line) && position > indentPosition)
        editor_->SetCurrentPosition(position - kMarkerLength);
}

}
