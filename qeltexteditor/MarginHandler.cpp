// Line-number width, bookmarks, fold symbols, fold clicks and fold consistency, all through the editor's gates.
#include "qeltexteditor/MarginHandler.h"

#include "qeltexteditor/ScintillaMessages.h"
#include "qeltexteditor/UI_TextEditor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qeltexteditor {

using namespace sci;
using qelui::vellam::ColorRGBA;

namespace {

// Keeps line numbers, bookmarks and folds in step with the text. The handler holds only the editor
// pointer: widths, markers, fold levels and expanded flags are read back from the editing
// component each time. Clicks come in through HandleMarginClick and go to the bookmark toggle or
// to the fold commands, while text changes come in through HandleModified and resize the number
// margin or repair fold visibility. EnableFolding and EnableMarkersOnClick make their margins
// sensitive to clicks.
constexpr int32_t kLineNumberMargin = 0;
constexpr int32_t kBookmarkMargin = 1;
constexpr int32_t kFoldMargin = 2;
constexpr int32_t kBookmark = 1;
constexpr int32_t kBookmarkMask = 1 << kBookmark;
constexpr int32_t kLineNumberStyle = 33;
// Bits 25 to 31, one for each marker number in kFoldMarkers. The unsigned literal has the top bit
// set, hence the cast to the signed type that messages take.
constexpr int32_t kFoldMarkersMask = static_cast<int32_t>(0xFE000000u);
constexpr int32_t kModChangeFold = 8;
constexpr int32_t kModShift = 1;
constexpr int32_t kModControl = 2;

// A fold level packs a nesting number in its low 12 bits with flags above it. For example 0x2401
// is a header (0x2000) whose number 0x401 lies one below the base 0x400.
constexpr int32_t kLevelBase = 0x400;
constexpr int32_t kLevelNumberMask = 0x0FFF;
constexpr int32_t kLevelWhite = 0x1000;
constexpr int32_t kLevelHeader = 0x2000;

// Fold markers in the order they are defined: open, folder, sub, tail, end, open mid, mid tail.
constexpr std::array<int32_t, 7> kFoldMarkers = {31, 30, 29, 28, 25, 26, 27};

// symbols runs parallel to kFoldMarkers, so both arrays must keep the same order and length.
struct Preset {
    std::array<int32_t, 7> symbols;
    ColorRGBA fore;
    ColorRGBA back;
};

constexpr ColorRGBA kBlack{0, 0, 0, 1};
constexpr ColorRGBA kWhite{1, 1, 1, 1};

// A row's position is the numeric value of its FoldingPreset, so rows and enumerators have to move
// together. In the third row, symbols[5] is 21 and goes to kFoldMarkers[5], which is marker 26.
const std::array<Preset, 4> kPresets = {{
    {{6, 2, 5, 5, 5, 5, 5}, kBlack, kBlack},
    {{7, 8, 5, 5, 5, 5, 5}, kWhite, kBlack},
    {{20, 18, 9, 16, 19, 21, 17}, kWhite, {0.4f, 0.4f, 0.4f, 1}},
    {{14, 12, 9, 10, 13, 15, 11}, kWhite, {0.8f, 0.8f, 0.8f, 1}},
}};

bool IsHeader(int32_t level) { return (level & kLevelHeader) != 0; }

}

// The editor is not owned and must stay valid for as long as the handler is used.
MarginHandler::MarginHandler(UI_TextEditor* editor) : editor_(editor) {}

MarginHandler::~MarginHandler() = default;

int32_t MarginHandler::MarginWidth(int32_t margin) const { return editor_->QueryInt(SCI_GETMARGINWIDTHN, margin); }

int32_t MarginHandler::FoldLevel(int32_t line) const { return editor_->QueryInt(SCI_GETFOLDLEVEL, line); }

bool MarginHandler::IsExpanded(int32_t line) const { return editor_->QueryBool(SCI_GETFOLDEXPANDED, line); }

void MarginHandler::SetExpanded(int32_t line, bool expanded) { editor_->SetCommand(SCI_SETFOLDEXPANDED, line, expanded ? 1 : 0); }

void MarginHandler::ShowLine(int32_t line, bool show) { editor_->DoCommand(show ? SCI_SHOWLINES : SCI_HIDELINES, line, line); }

int32_t MarginHandler::LineOrCaretLine(int32_t line) const { return line == -1 ? editor_->GetCurrentLineNumber() : line; }

bool MarginHandler::HandleMarginClick(UI_TextNotification* notification)
{
    if (notification->margin == kBookmarkMargin) {
        // Moves the caret to the clicked position first, because MarkerToggle(-1) works on the
        // caret's line.
        editor_->SetSelection({notification->position, notification->position});
        MarkerToggle(-1);
        return true;
    }
    if (notification->margin == kFoldMargin) {
        MarginClick(notification->position, notification->modifiers);
        return true;
    }
    return false;
}

bool MarginHandler::HandleModified(UI_TextNotification* notification)
{
    // The number of digits may have changed. This runs before the fold test, so a change without
    // fold information still resizes the margin.
    if (notification->linesAdded != 0)
        RefreshLineNumbers();
    if (!(notification->modificationType & kModChangeFold))
        return false;
    FoldChanged(notification->line, notification->foldLevelNow, notification->foldLevelPrev);
    return true;
}

void MarginHandler::ShowLineNumbers(bool show)
{
    const int32_t oldWidth = MarginWidth(kLineNumberMargin);
    const int32_t scrollWidth = editor_->QueryInt(SCI_GETSCROLLWIDTH);
    int32_t width = 0;
    if (show) {
        const float lines = static_cast<float>(editor_->GetLineCount()) + 1.0f;
        // Leaves one digit more than the logarithm asks for, and at least two. With 150 lines,
        // log10(151) is about 2.18, rounded up to 3, plus 1 gives 4 digits; at 8 pixels a digit
        // the margin becomes 36 wide.
        const int32_t digits = std::max(static_cast<int32_t>(std::ceil(std::log10(lines)) + 1.0f), 2);
        int32_t digitWidth = 0;
        editor_->GetCommand(SCI_TEXTWIDTH, kLineNumberStyle, TextString("9"), digitWidth);
        width = digitWidth * digits + 4;
    }
    editor_->SetCommand(SCI_SETMARGINWIDTHN, kLineNumberMargin, width);
    // Takes from the scroll width what the margin gained, so their sum stays the same: a margin
    // going from 28 to 36 turns a scroll width of 2000 into 1992.
    if (width != oldWidth)
        editor_->SetCommand(SCI_SETSCROLLWIDTH, scrollWidth - (width - oldWidth));
}

bool MarginHandler::LineNumbersShown() const { return MarginWidth(kLineNumberMargin) > 0; }

// A margin of width 0 counts as hidden, so a change of the text doesn't bring it back.
void MarginHandler::RefreshLineNumbers()
{
    if (LineNumbersShown())
        ShowLineNumbers(true);
}

void MarginHandler::ShowFoldingMargin(bool show) { editor_->SetCommand(SCI_SETMARGINWIDTHN, kFoldMargin, show ? 14 : 0); }

bool MarginHandler::FoldingMarginShown() const { return MarginWidth(kFoldMargin) > 0; }

void MarginHandler::EnableFolding()
{
    editor_->SetCommand(SCI_SETMARGINTYPEN, kFoldMargin, 0);
    editor_->SetCommand(SCI_SETMARGINWIDTHN, kFoldMargin, 16);
    // A margin draws only the markers in its mask, so without this the fold symbols would not
    // appear here.
    editor_->SetCommand(SCI_SETMARGINMASKN, kFoldMargin, kFoldMarkersMask);
    editor_->SetCommand(SCI_SETMARGINSENSITIVEN, kFoldMargin, 1);
    // Lexers compute fold levels only when this property is set; without levels there are no
    // headers to click.
    editor_->SetCommand(SCI_SETPROPERTY, TextString("fold"), TextString("1"));
    editor_->SetCommand(SCI_SETPROPERTY, TextString("fold.comment"), TextString("1"));
    SetFoldingPreset(FoldingPreset::PLUSMINUS);
}

void MarginHandler::ToggleFold() { editor_->DoCommand(SCI_TOGGLEFOLD, editor_->GetCurrentLineNumber(), 0); }

void MarginHandler::ToggleAllFolds() { FoldAll(); }

void MarginHandler::SetFoldingPreset(FoldingPreset preset)
{
    const auto index = static_cast<uint32_t>(preset);
    // The unsigned cast turns a negative value into a large one, so one comparison catches both
    // ends. An unknown preset leaves the markers as they are.
    if (index >= kPresets.size())
        return;
    const Preset& chosen = kPresets[index];
    for (size_t i = 0; i < kFoldMarkers.size(); ++i) {
        // The arrows draw their connecting markers white on black.
        const bool connector = preset == FoldingPreset::ARROW && kFoldMarkers[i] >= 25 && kFoldMarkers[i] <= 27;
        DefineMarker(kFoldMarkers[i], chosen.symbols[i], connector ? kWhite : chosen.fore, chosen.back);
    }
}

void MarginHandler::DefineMarker(int32_t marker, int32_t symbol, ColorRGBA fore, ColorRGBA back)
{
    editor_->SetCommand(SCI_MARKERDEFINE, marker, symbol);
    editor_->SetCommand(SCI_MARKERSETFORE, marker, fore);
    editor_->SetCommand(SCI_MARKERSETBACK, marker, back);
}

bool MarginHandler::MarginClick(int32_t position, int32_t modifiers)
{
    const int32_t line = editor_->GetLineFromPosition(position);
    // Tested before the header check, so Shift with Control works from any line, and before the
    // single keys, which would otherwise match first.
    if ((modifiers & kModShift) && (modifiers & kModControl)) {
        FoldAll();
        return true;
    }
    const int32_t level = FoldLevel(line);
    if (!IsHeader(level))
        return true;
    if (modifiers & kModShift)
        EnsureAllChildrenVisible(line, level);
    else if (modifiers & kModControl)
        ToggleFoldRecursive(line, level);
    else
        editor_->DoCommand(SCI_TOGGLEFOLD, line, 0);
    return true;
}

void MarginHandler::FoldAll()
{
    // Styles the whole document up to its end (-1), since fold levels come from the lexer and
    // lines not yet styled may lack them.
    editor_->DoCommand(SCI_COLOURISE, 0, -1);
    const int32_t lineCount = editor_->GetLineCount();
    bool expanding = true;
    // The first header decides for the whole document: if it is contracted everything opens,
    // otherwise everything closes. With no header the second loop finds nothing to do.
    for (int32_t line = 0; line < lineCount; ++line) {
        if (IsHeader(FoldLevel(line))) {
            expanding = !IsExpanded(line);
            break;
        }
    }
    for (int32_t line = 0; line < lineCount; ++line) {
        const int32_t level = FoldLevel(line);
        // Only top-level headers are handled here, such as 0x2400; 0x2401 is skipped because its
        // block lies inside another.
        if (!IsHeader(level) || (level & kLevelNumberMask) != kLevelBase)
            continue;
        if (expanding) {
            SetExpanded(line, true);
            Expand(line, true, false, 0, level);
            --line;  // Expand stopped on the line after the block, which the loop looks at next
        } else {
            const int32_t lastChild = editor_->QueryInt(SCI_GETLASTCHILD, line, -1);
            SetExpanded(line, false);
            // A header without children is its own last child, and hiding from line + 1 would then
            // give a reversed range.
            if (lastChild > line)
                editor_->DoCommand(SCI_HIDELINES, line + 1, lastChild);
        }
    }
}

// line is a cursor shared with the recursive calls: each moves it past what it handled, and the
// caller's loop goes on from there. With force, visibleLevels alone decides what shows; without
// it, doExpand only ever shows lines.
void MarginHandler::Expand(int32_t& line, bool doExpand, bool force, int32_t visibleLevels, int32_t level)
{
    const int32_t lastChild = editor_->QueryInt(SCI_GETLASTCHILD, line, level & kLevelNumberMask);
    ++line;
    while (line <= lastChild) {
        if (force)
            ShowLine(line, visibleLevels > 0);
        else if (doExpand)
            ShowLine(line, true);
        const int32_t levelLine = level == -1 ? FoldLevel(line) : level;
        if (!IsHeader(levelLine)) {
            ++line;
            continue;
        }
        if (force) {
            // Matches the flag to what the children get next. With visibleLevels 1 the line itself
            // shows but is marked contracted, and its children receive 0 and are hidden.
            SetExpanded(line, visibleLevels > 1);
            Expand(line, doExpand, force, visibleLevels - 1, -1);
        } else if (doExpand) {
            if (!IsExpanded(line))
                SetExpanded(line, true);
            Expand(line, true, false, visibleLevels - 1, -1);
        } else {
            Expand(line, false, false, visibleLevels - 1, -1);
        }
    }
}

void MarginHandler::ToggleFoldRecursive(int32_t line, int32_t level)
{
    if (IsExpanded(line)) {
        SetExpanded(line, false);
        Expand(line, false, true, 0, level);
    } else {
        SetExpanded(line, true);
        // 100 stands for more levels than nesting is expected to reach, so the whole block opens;
        // the 0 above hides all of it.
        Expand(line, true, true, 100, level);
    }
}

void MarginHandler::EnsureAllChildrenVisible(int32_t line, int32_t level)
{
    SetExpanded(line, true);
    Expand(line, true, true, 100, level);
}

void MarginHandler::FoldChanged(int32_t line, int32_t levelNow, int32_t levelPrev)
{
    // A line that has just become a header starts out expanded, so that the lines below it stay
    // visible.
    if (IsHeader(levelNow) && !IsHeader(levelPrev)) {
        SetExpanded(line, true);
        Expand(line, true, false, 0, levelPrev);
    } else if (IsHeader(levelPrev) && !IsHeader(levelNow) && !IsExpanded(line)) {
        // The header went away from a contracted block: no line may stay hidden without one.
        SetExpanded(line, true);
        Expand(line, true, false, 0, levelPrev);
    }
    // Goes on only when the nesting number drops, as from 0x402 to 0x401, and the line is not
    // white space. Such a line may have left a contracted block while still hidden.
    if ((levelNow & kLevelWhite) || (levelNow & kLevelNumberMask) >= (levelPrev & kLevelNumberMask))
        return;
    const int32_t parent = editor_->QueryInt(SCI_GETFOLDPARENT, line);
    // Shows the line if nothing encloses it, or if its new parent is both open and visible;
    // otherwise it stays as it is.
    if (parent == -1 || (IsExpanded(parent) && editor_->QueryBool(SCI_GETLINEVISIBLE, parent)))
        ShowLine(line, true);
}

void MarginHandler::EnableMarkersOnClick() { editor_->SetCommand(SCI_SETMARGINSENSITIVEN, kBookmarkMargin, 1); }

void MarginHandler::MarkerClearAll() { editor_->DoCommand(SCI_MARKERDELETEALL, kBookmark, 0); }

bool MarginHandler::MarkerPresent(int32_t line)
{
    // The answer is a mask of all markers on the line, so the bookmark's bit is picked out: 6 & 2
    // is not zero, 4 & 2 is.
    return (editor_->QueryInt(SCI_MARKERGET, LineOrCaretLine(line)) & kBookmarkMask) != 0;
}

void MarginHandler::MarkerAdd(int32_t line)
{
    // Scintilla can hold the same marker twice on one line and deletes one copy at a time, so a
    // second add would survive a toggle.
    if (!MarkerPresent(line))
        editor_->DoCommand(SCI_MARKERADD, LineOrCaretLine(line), kBookmark);
}

void MarginHandler::MarkerDelete(int32_t line)
{
    if (MarkerPresent(line))
        editor_->DoCommand(SCI_MARKERDELETE, LineOrCaretLine(line), kBookmark);
}

void MarginHandler::MarkerToggle(int32_t line)
{
    if (MarkerPresent(line))
        MarkerDelete(line);
    else
        MarkerAdd(line);
}

void MarginHandler::MarkerNext(bool forward, bool select)
{
    const int32_t current = editor_->GetCurrentLineNumber();
    // Read before the jump, because going to a line also moves the anchor.
    const int32_t anchor = editor_->QueryInt(SCI_GETANCHOR);
    const uint32_t search = forward ? SCI_MARKERNEXT : SCI_MARKERPREVIOUS;
    int32_t found = editor_->QueryInt(search, forward ? current + 1 : current - 1, kBookmarkMask);
    if (found < 0)
        found = editor_->QueryInt(search, forward ? 0 : editor_->GetLineCount(), kBookmarkMask);
    if (found < 0 || found == current)
        return;
    GotoLineEnsureVisible(found);
    if (select)
        editor_->DoCommand(SCI_SETANCHOR, anchor, 0);
}

void MarginHandler::GotoLineEnsureVisible(int32_t line)
{
    // Opens the folds around the line first, so the caret doesn't land on a hidden line.
    editor_->DoCommand(SCI_ENSUREVISIBLEENFORCEPOLICY, line, 0);
    editor_->DoCommand(SCI_GOTOLINE, line, 0);
}

}
