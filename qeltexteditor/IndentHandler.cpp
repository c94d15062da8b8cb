// Indentation rules over styled text, closing-brace insertion and brace highlighting.
#include "qeltexteditor/IndentHandler.h"

#include "qeltexteditor/SearchHandler.h"
#include "qeltexteditor/UI_TextEditor.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qeltexteditor {

namespace {

// Reacts to typed characters by indenting lines and closing braces, and highlights the brace pair
// at the caret. AutomaticIndentation asks IndentOfBlock for the indentation that follows from the
// lines above; that walks back through GetIndentState, which matches runs of styled text against
// the configured word lists. The typed character is expected to be in the document already, with
// the caret behind it. AutomaticCloseSymbol looks for the brace at a fixed distance before the
// caret, so for a line end it has to run before the new line is indented.
constexpr int32_t kMaxParts = 20;
constexpr int32_t kNoStyle = -1;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// strchr also finds the terminating NUL of its string, so without the first test a NUL character
// would count as a brace.
bool IsBrace(char c) { return c != '\0' && std::strchr("()[]{}", c) != nullptr; }

// Whether the list takes the text: one of its words exactly, or for a symbol list, its first symbol inside the text.
bool Accepts(const StyleAndWords& list, const TextString& text)
{
    const TextString& words = list.words;
    if (words.empty())
        return false;
    // The first character alone decides how the list is read. For the list ";" a run such as ");"
    // is accepted, because the symbol only has to occur in it.
    if (!IsAsciiLetter(words[0]))
        return text.find(words[0]) != TextString::npos;
    size_t start = 0;
    while (start <= words.size()) {
        size_t end = words.find(' ', start);
        if (end == TextString::npos)
            end = words.size();
        // Whole words are compared: with "case default do", the text "do" matches and "double"
        // does not.
        if (words.compare(start, end - start, text) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Tells a symbol such as "}", which can be handled as soon as it is typed, from a word such as
// "end", which is known only once its line is finished.
bool IsSingleCharacter(const StyleAndWords& list, char ch) { return list.words.size() == 1 && list.words[0] == ch; }

}

IndentHandler::IndentHandler(UI_TextEditor* editor) : editor_(editor) {}

IndentHandler::~IndentHandler() = default;

uint32_t IndentHandler::GetLinePartsInStyle(int32_t line, int32_t style1, int32_t style2, TextString* parts,
                                            int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        parts[i].clear();
    int32_t stored = 0;
    TextString run;
    // Stores a finished run and starts afresh. Runs beyond count are dropped, so parts is never
    // written past its end.
    const auto closeRun = [&] {
        if (!run.empty() && stored < count)
            parts[stored++] = run;
        run.clear();
    };
    const int32_t end = editor_->GetPositionFromLine(line + 1);
    for (int32_t position = editor_->GetPositionFromLine(line); position < end; ++position) {
        const int32_t style = editor_->GetStyleAt(position);
        if (style == style1 || style == style2)
            run += editor_->GetCharacterAt(position);
        else
            closeRun();
    }
    // A run that reaches the end of the line has no character after it to close it.
    closeRun();
    return static_cast<uint32_t>(stored);
}

bool IndentHandler::RangeIsAllWhitespace(int32_t start, int32_t end)
{
    // An empty range counts as blank. Callers pass caret - 1 as the end to leave out the character
    // just typed.
    for (int32_t position = start; position < end; ++position) {
        const char c = editor_->GetCharacterAt(position);
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

IndentationStatus IndentHandler::GetIndentState(int32_t line)
{
    std::array<TextString, kMaxParts> parts;
    // Later checks override earlier ones. "for (;;) x();" starts as a keyword line, but its
    // semicolons turn it back to IndentNone, while "if (x) {" ends as IndentBlockStart.
    IndentationStatus state = IndentNone;
    uint32_t count = GetLinePartsInStyle(line, statementIndent_.styleNumber, kNoStyle, parts.data(), kMaxParts);
    for (uint32_t i = 0; i < count; ++i)
        if (Accepts(statementIndent_, parts[i]))
            state = IndentKeywordStart;
    count = GetLinePartsInStyle(line, statementEnd_.styleNumber, kNoStyle, parts.data(), kMaxParts);
    for (uint32_t i = 0; i < count; ++i)
        if (Accepts(statementEnd_, parts[i]))
            state = IndentNone;
    // The runs of blockEnd_'s style are tried on both block lists, and the last match wins: "}
    // else {" counts as a block start.
    count = GetLinePartsInStyle(line, blockEnd_.styleNumber, kNoStyle, parts.data(), kMaxParts);
    for (uint32_t i = 0; i < count; ++i) {
        if (Accepts(blockEnd_, parts[i]))
            state = IndentBlockEnd;
        if (Accepts(blockStart_, parts[i]))
            state = IndentBlockStart;
    }
    return state;
}

int32_t IndentHandler::IndentOfBlock(int32_t line)
{
    if (line < 0)
        return 0;
    const int32_t size = editor_->GetIndentWidth();
    int32_t indent = editor_->GetLineIndentation(line);
    const bool noLists = statementIndent_.words.empty() && blockStart_.words.empty() && blockEnd_.words.empty();
    // With no lists configured, the preset state skips the loop, and the result is simply the
    // indentation of the given line.
    IndentationStatus state = noLists ? IndentBlockStart : IndentNone;
    const int32_t first = std::max(line - statementLookback_, 0);
    for (int32_t at = line; at >= first && state == IndentNone; --at) {
        state = GetIndentState(at);
        if (state == IndentNone)
            continue;
        indent = editor_->GetLineIndentation(at);
        if (state == IndentBlockStart && !indentOpening_)
            indent += size;
        else if (state == IndentBlockEnd && indentClosing_)
            indent = std::max(indent - size, 0);
        else if (state == IndentKeywordStart && at == line)
            indent += size;
    }
    return indent;
}

void IndentHandler::SetLineIndentation(int32_t line, int32_t indent)
{
    // Callers subtract a level without checking the result, so a negative indentation arrives here
    // and leaves the line as it is.
    if (!autoIndent_ || indent < 0)
        return;
    std::array<int32_t, 2> ends = {editor_->GetSelectionStart(), editor_->GetSelectionEnd()};
    const int32_t before = editor_->GetLineIndentPosition(line);
    editor_->SetLineIndentation(line, indent);
    const int32_t after = editor_->GetLineIndentPosition(line);
    // Counted in characters, not columns, because the selection ends are positions.
    const int32_t moved = after - before;
    // If the text moves from 108 back to 104, an end at 110 becomes 106, one at 106 lay in removed
    // blanks and becomes 104, and one at 102 stays.
    for (int32_t& end : ends) {
        if (moved > 0 && end >= before)
            end += moved;
        else if (moved < 0 && end >= after)
            end = end >= before ? end + moved : after;
    }
    editor_->SetSelection({ends[0], ends[1]});
}

bool IndentHandler::CaretIsFree()
{
    const int32_t start = editor_->GetSelectionStart();
    return start == editor_->GetSelectionEnd() && start > 0 && !editor_->IsToolTipActive() &&
           !editor_->IsAutoCompleteActive();
}

void IndentHandler::AutomaticIndentation(char ch)
{
    if (!autoIndent_ || !CaretIsFree())
        return;
    const int32_t caret = editor_->GetSelectionStart();
    const int32_t line = editor_->GetCurrentLineNumber();
    const int32_t lineStart = editor_->GetPositionFromLine(line);
    const int32_t size = editor_->GetIndentWidth();
    int32_t blockIndent = IndentOfBlock(line - 1);
    if (IsSingleCharacter(blockEnd_, ch)) {
        // With the opening line at column 4 and a width of 4, the block's text belongs at 8, so
        // the closing symbol goes back to 4. Text before the symbol rules this out.
        if (!indentClosing_ && RangeIsAllWhitespace(lineStart, caret - 1))
            SetLineIndentation(line, blockIndent - size);
        return;
    }
    if (blockEnd_.words.size() != 1 && ch == ' ')
        return;
    if (IsSingleCharacter(blockStart_, ch)) {
        // IndentOfBlock has added a level for the keyword line above; taking it off puts the
        // opening symbol under the keyword.
        if (!indentOpening_ && GetIndentState(line - 1) == IndentKeywordStart && RangeIsAllWhitespace(lineStart, caret - 1))
            SetLineIndentation(line, blockIndent - size);
        return;
    }
    if (!IsLineEnd(ch) || caret != lineStart)
        return;
    // A closing word is recognised only after its line has ended, so that line is moved out now.
    // This changes the line the new one is based on, hence the second IndentOfBlock.
    if (!indentClosing_ && blockEnd_.words.size() != 1) {
        TextString part;
        if (GetLinePartsInStyle(line - 1, blockEnd_.styleNumber, kNoStyle, &part, 1) > 0 && Accepts(blockEnd_, part)) {
            SetLineIndentation(line - 1, IndentOfBlock(line - 2) - size);
            blockIndent = IndentOfBlock(line - 1);
        }
    }
    SetLineIndentation(line, blockIndent);
}

void IndentHandler::AutomaticCloseSymbol(char ch)
{
    if (!braceInsert_ || !IsLineEnd(ch) || !CaretIsFree())
        return;
    const int32_t caret = editor_->GetCurrentPosition();
    if (caret <= 1)
        return;
    // Steps over the line end: with '{' at 20, a caret at 22 after '\n' looks two back, and one at
    // 23 after '\r' looks three back. The tests on caret keep the position from going negative.
    const int32_t examined = ch == '\r' && caret - 1 >= 2 ? caret - 3 : caret - 2;
    if (editor_->GetCharAt(examined) != '{')
        return;
    SearchHandler* search = editor_->GetSearchHandler();
    // A document with at least as many closing as opening braces is taken to need no further one.
    if (search->CountLiterally("}") >= search->CountLiterally("{"))
        return;
    editor_->BeginUndoAction();
    editor_->AddText("\n");
    // Called before the brace exists: the new line is still empty, so the blank test passes and
    // the caret moves to the column where the brace is then added.
    AutomaticIndentation('}');
    editor_->AddText("}");
    // Puts the caret back on the line between the two braces.
    editor_->SetSelection({caret, caret});
    editor_->ScrollToCaret();
    editor_->EndUndoAction();
}

bool IndentHandler::IsBraceAt(int32_t position, int32_t mask, int32_t styleCheck)
{
    // A braceStyle_ of 0 accepts braces in whatever style they have.
    return IsBrace(editor_->GetCharacterAt(position)) &&
           ((editor_->GetStyleAt(position) & mask) == styleCheck || braceStyle_ == 0);
}

bool IndentHandler::FindMatchingBracePosition(bool editor, int32_t& braceAtCaret, int32_t& braceOpposite, bool sloppy)
{
    // The value is used as a number of bits: 5 gives the mask 31. The limit of 30 keeps the shift
    // within a positive int32_t.
    const int32_t bits = std::clamp(editor_->GetMaxStyleCount(), 0, 30);
    const int32_t mask = (1 << bits) - 1;
    // Leaves before the outputs are set, so callers have to preset them to -1, as BraceMatch does.
    if (editor_->GetSelectionCaretVirtualSpace(editor_->GetMainSelection()) > 0)
        return false;
    const int32_t styleCheck = editor ? braceStyle_ : 0;
    braceAtCaret = -1;
    braceOpposite = -1;
    const int32_t caret = editor_->GetCurrentPosition();
    const int32_t length = editor_->GetLength();
    // The brace before the caret has priority; the one after it is tried only in sloppy mode.
    // Comparing neighbouring positions makes sure the character is one byte long.
    if (length >= 1 && caret >= 1 && editor_->GetPositionBefore(caret) == caret - 1 &&
        IsBraceAt(caret - 1, mask, styleCheck))
        braceAtCaret = caret - 1;
    bool isAfter = true;
    if (length >= 1 && sloppy && braceAtCaret < 0 && caret < length && editor_->GetPositionAfter(caret) == caret + 1 &&
        IsBraceAt(caret, mask, styleCheck)) {
        braceAtCaret = caret;
        isAfter = false;
    }
    if (braceAtCaret < 0)
        return false;
    braceOpposite = editor_->GetBraceMatch(braceAtCaret);
    // With the caret at 11 behind a brace at 10 and its partner at 20, the caret is inside. In
    // front of that brace, at 10, it is outside.
    return braceOpposite > braceAtCaret ? isAfter : !isAfter;
}

void IndentHandler::BraceMatch(bool editor)
{
    if (!braceMatching_)
        return;
    int32_t at = -1;
    int32_t opposite = -1;
    FindMatchingBracePosition(editor, at, opposite, bracesSloppy_);
    if (at != -1 && opposite == -1) {
        editor_->SetBraceBadLight(at);
        editor_->SetHighlightGuide(0);
        return;
    }
    // Without a brace both positions are -1, which clears an earlier highlight.
    editor_->SetBraceHighlight(at, opposite);
    int32_t columnAt = editor_->GetColumn(at);
    int32_t columnOpposite = editor_->GetColumn(opposite);
    // A pair on one line needs no indentation guide, and column 0 switches it off. Otherwise the
    // smaller column is used: braces at 11 and 4 light up the guide at 4.
    if (editor_->GetLineFromPosition(at) == editor_->GetLineFromPosition(opposite))
        columnAt = columnOpposite = 0;
    if (highlightGuide_)
        editor_->SetHighlightGuide(std::min(columnAt, columnOpposite));
}

}
