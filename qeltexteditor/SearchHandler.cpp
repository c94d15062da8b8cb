// Searches in the component's target range: find with wrapping, replace once after a find, replace all, count.
#include "qeltexteditor/SearchHandler.h"

#include "qeltexteditor/ScintillaMessages.h"
#include "qeltexteditor/QELScintillaView.h"
#include "qeltexteditor/UI_TextEditor.h"
#include "qeltexteditor/UI_TextNotification.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <algorithm>
#include <optional>

namespace qeltexteditor {

using namespace sci;

namespace {

// Turns one SearchFlag value into the component's bit. A value outside the list gives 0, so
// SetSearchFlag then writes the flags back unchanged and GetSearchFlag answers false.
int32_t ComponentBit(int32_t flag)
{
    switch (flag) {
    case SearchFlag_MATCHCASE: return SCFIND_MATCHCASE;
    case SearchFlag_WHOLEWORD: return SCFIND_WHOLEWORD;
    case SearchFlag_WORDSTART: return SCFIND_WORDSTART;
    case SearchFlag_REGEXP: return SCFIND_REGEXP;
    case SearchFlag_POSIX: return SCFIND_POSIX;
    default: return 0;
    }
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// While one lives the component reports none of its changes: a report per replacement costs the component time in
// proportion to where the change is. The mask comes back as it was.
class ChangeReportsPaused {
public:
    // The mask is saved in the initializer list, before the body sets it to 0; Reported reads the
    // saved copy, so it still answers while reports are off.
    explicit ChangeReportsPaused(QELScintillaView& view)
        : view_(view), mask_(static_cast<int32_t>(view.Send(SCI_GETMODEVENTMASK)))
    {
        view_.Send(SCI_SETMODEVENTMASK, 0);
    }
    ~ChangeReportsPaused() { view_.Send(SCI_SETMODEVENTMASK, mask_); }
    ChangeReportsPaused(const ChangeReportsPaused&) = delete;
    ChangeReportsPaused& operator=(const ChangeReportsPaused&) = delete;

    // Whether the component reported text changes before.
    bool Reported() const { return (mask_ & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) != 0; }

private:
    QELScintillaView& view_;
    int32_t mask_;
};

int32_t Size(const TextString& text) { return static_cast<int32_t>(text.size()); }

}

SearchHandler::SearchHandler(UI_TextEditor* editor) : editor_(editor) {}

SearchHandler::~SearchHandler() = default;

int32_t SearchHandler::ComponentFlags() const
{
    int32_t flags = 0;
    editor_->GetCommand(SCI_GETSEARCHFLAGS, flags);
    return flags;
}

void SearchHandler::SetComponentFlags(int32_t flags) { editor_->SetCommand(SCI_SETSEARCHFLAGS, flags); }

void SearchHandler::SetSearchFlag(SearchFlag flag, bool on)
{
    const int32_t bit = ComponentBit(flag);
    const int32_t flags = ComponentFlags();
    SetComponentFlags(on ? flags | bit : flags & ~bit);
}

bool SearchHandler::GetSearchFlag(SearchFlag flag) const
{
    const int32_t bit = ComponentBit(flag);
    return bit != 0 && (ComponentFlags() & bit) != 0;
}

// Unlike SetSearchFlag this replaces the whole set: the result starts at 0, so a flag missing from
// `flags` is switched off. Bits outside the loop's bounds are dropped.
void SearchHandler::SetSearchFlags(int32_t flags)
{
    int32_t component = 0;
    for (int32_t flag = SearchFlag_MATCHCASE; flag <= SearchFlag_POSIX; flag <<= 1)
        if (flags & flag)
            component |= ComponentBit(flag);
    SetComponentFlags(component);
}

int32_t SearchHandler::GetSearchFlags() const { return ComponentFlags(); }

// Callers read the match's extent from the target afterwards, so no other search may come between.
// A `start` greater than `end` searches backwards.
int32_t SearchHandler::FindInTarget(const TextString& find, int32_t length, int32_t start, int32_t end)
{
    // regexSearch_ takes all of `find` as the pattern, hence the check of `length`. Its -1 is an
    // answer too and is returned; only an empty optional goes on to the component's own search.
    if (editor_->view_ && length == Size(find))
        if (const std::optional<int32_t> found = regexSearch_.Find(*editor_->view_, find, start, end))
            return *found;
    editor_->SetTargetStart(start);
    editor_->SetTargetEnd(end);
    int32_t position = -1;
    editor_->GetCommand(SCI_SEARCHINTARGET, length, find, position);
    return position;
}

void SearchHandler::EnsureRangeVisible(int32_t start, int32_t end, bool)
{
    const int32_t last = editor_->GetLineFromPosition(std::max(start, end));
    for (int32_t line = editor_->GetLineFromPosition(std::min(start, end)); line <= last; ++line)
        editor_->DoCommand(SCI_ENSUREVISIBLEENFORCEPOLICY, line, 0);
}

void SearchHandler::Find(const TextString& find, bool backward)
{
    if (find.empty())
        return;
    // Forwards the search begins at the selection's end, backwards at its start, so a selected
    // match is not found again at once: with 10 to 14 selected, from 14 up or from 10 down.
    const std::pair<int32_t, int32_t> selection = editor_->GetSelection();
    const int32_t length = editor_->GetLength();
    int32_t position = backward ? FindInTarget(find, Size(find), selection.first, 0)
                                : FindInTarget(find, Size(find), selection.second, length);
    // The second search covers the whole document, not just the part skipped, so it also finds a
    // match that overlaps the selection, or the selected one when there is no other.
    if (position < 0 && wrapSearch_)
        position = backward ? FindInTarget(find, Size(find), length, 0) : FindInTarget(find, Size(find), 0, length);
    if (position < 0) {
        found_ = false;
        qelui::utility::Beep();
        return;
    }
    found_ = true;
    const int32_t start = editor_->GetTargetStart();
    const int32_t end = editor_->GetTargetEnd();
    EnsureRangeVisible(start, end, true);
    editor_->SetSelection({start, end});
}

// Replaces only a selection that an earlier Find can have left; otherwise nothing changes and the
// call just finds the next match.
void SearchHandler::ReplaceOnce(const TextString& find, const TextString& replacement)
{
    if (find.empty())
        return;
    const std::pair<int32_t, int32_t> selection = editor_->GetSelection();
    // Without a replacement the selection shrinks to its start, so that Find can select a match
    // beginning right there.
    std::pair<int32_t, int32_t> next{selection.first, selection.first};
    // found_ alone is not enough, as the selection may have moved since. The search runs last and
    // only within the selection, and has to match at its first position.
    if (found_ && selection.second - selection.first == Size(find) &&
        FindInTarget(find, Size(find), selection.first, selection.second) == selection.first) {
        editor_->SetTargetFromSelection();
        editor_->SetCommand(SCI_REPLACETARGET, Size(replacement), replacement);
        // The selection covers the new text, so Find goes on behind it: 3 bytes put in at 10
        // select 10 to 13, and the search starts at 13.
        next.second = selection.first + Size(replacement);
    }
    editor_->SetSelection(next);
    Find(find, false);
}

bool SearchHandler::TargetBeforeLineEnd() { return IsLineEnd(editor_->GetCharacterAt(editor_->GetTargetEnd())); }

// `step` is the length to pass over at `position`. For an empty match at 5 with 2 bytes put in
// before a line end, GetPositionAfter is asked about 5 + 2 + 1 = 8.
int32_t SearchHandler::NextStart(int32_t position, int32_t step, bool emptyMatch, bool beforeLineEnd)
{
    if (!emptyMatch)
        return position + step;
    // An empty match steps over the line end it stands before, then one character further, so it is not found again.
    return editor_->GetPositionAfter(position + step + (beforeLineEnd ? 1 : 0));
}

void SearchHandler::ReplaceAll(const TextString& find, const TextString& replacement)
{
    if (find.empty())
        return;
    // The loop changes text but no search settings, so they are asked of the component once for
    // all its searches.
    const RegexTargetSearch::SettingsHeld held(regexSearch_);
    const int32_t start = wrapSearch_ ? 0 : editor_->GetSelectionStart();
    int32_t end = editor_->GetLength();
    int32_t position = FindInTarget(find, Size(find), start, end);
    // Returning here comes before the undo action is opened, so there is none to close.
    if (position < 0 || position > end)
        return;
    const int32_t first = position;
    const int32_t linesBefore = editor_->GetLineCount();
    int32_t changedEnd = position;
    editor_->BeginUndoAction();
    int32_t next = position;
    std::optional<ChangeReportsPaused> paused;
    if (editor_->view_)
        paused.emplace(*editor_->view_);
    for (;;) {
        // The length comes from the target, not from `find`, because a regular expression's
        // matches vary in length.
        const int32_t matchLength = editor_->GetTargetEnd() - editor_->GetTargetStart();
        // Whether an empty match stands before a line end is seen before the replacement moves the target.
        const bool beforeLineEnd = matchLength == 0 && TargetBeforeLineEnd();
        editor_->SetCommand(SCI_REPLACETARGET, Size(replacement), replacement);
        changedEnd = position + Size(replacement);
        // Keeps `end` on the document's end as the text grows or shrinks: with 100, a match of 3
        // replaced by 5 bytes gives 102.
        end += Size(replacement) - matchLength;
        // Stepping by the replacement's size keeps the search out of the new text, so replacing
        // "a" with "aa" comes to an end.
        next = NextStart(position, Size(replacement), matchLength == 0, beforeLineEnd);
        // A start at or past the end would search backwards. After an empty match the start always moves on; after
        // a match replaced by nothing it may stay where the match was, the text having moved instead.
        if (next >= end || (matchLength == 0 && next <= position))
            break;
        const int32_t match = FindInTarget(find, Size(find), next, end);
        // Covers -1 as well as a match before the start.
        if (match < next)
            break;
        position = match;
    }
    // Has to be read before the reset, which destroys the object and gives the component its mask
    // back.
    const bool reported = paused && paused->Reported();
    paused.reset();
    editor_->SetSelection({next, next});
    editor_->EndUndoAction();
    found_ = false;
    // `reported` is true only if there was a view, which ReportReplacement uses unchecked. The
    // line difference is negative when the replacements took line ends out.
    if (reported)
        ReportReplacement(first, changedEnd, editor_->GetLineCount() - linesBefore);
}

// One report of the text from the first replacement to the end of the last, as it is now.
void SearchHandler::ReportReplacement(int32_t start, int32_t end, int32_t linesAdded)
{
    UI_TextNotification report;
    report.kind = UI_TextEditor::NotificationKind(SCN_MODIFIED);
    report.modificationType = SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT | SC_PERFORMED_USER;
    report.position = start;
    report.length = end - start;
    // Points into the component's own buffer, so handlers may use it only during the call and must
    // go by `length`, not by a terminating zero.
    report.text = reinterpret_cast<const char*>(editor_->view_->Send(SCI_GETRANGEPOINTER, start, end - start));
    report.linesAdded = linesAdded;
    report.line = editor_->GetLineFromPosition(start);
    editor_->HandleModified(&report);
}

int32_t SearchHandler::FindCount(const TextString& find, int32_t start, int32_t end)
{
    if (find.empty())
        return 0;
    const RegexTargetSearch::SettingsHeld held(regexSearch_);
    const int32_t rangeEnd = end == -1 ? editor_->GetLength() : end;
    // Without wrapping the `start` passed in is ignored.
    const int32_t rangeStart = wrapSearch_ ? (start == -1 ? 0 : start) : editor_->GetSelectionStart();
    int32_t position = FindInTarget(find, Size(find), rangeStart, rangeEnd);
    if (position < 0 || position > rangeEnd)
        return 0;
    int32_t count = 0;
    for (;;) {
        ++count;
        // Read before the next search moves the target.
        const bool emptyMatch = editor_->GetTargetEnd() == editor_->GetTargetStart();
        const int32_t next = NextStart(position, Size(find), emptyMatch, emptyMatch && TargetBeforeLineEnd());
        // Stops at the range's end, since a start beyond it would turn the search backwards, and
        // when the position no longer advances, which would count the same match forever.
        if (next >= rangeEnd || next <= position)
            break;
        const int32_t match = FindInTarget(find, Size(find), next, rangeEnd);
        if (match < next)
            break;
        position = match;
    }
    found_ = false;
    return count;
}

// With flags 0 the component searches plain text without regard to case or word bounds. found_ is
// saved as well because FindCount clears it after counting matches.
int32_t SearchHandler::CountLiterally(const TextString& find)
{
    const int32_t flags = ComponentFlags();
    const bool found = found_;
    SetComponentFlags(0);
    const int32_t count = editor_->FindCount(find, -1, -1);
    SetComponentFlags(flags);
    found_ = found;
    return count;
}

}
