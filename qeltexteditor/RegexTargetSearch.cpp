// The component's regular-expression searches in its target, asked of it only where a match starts. The component
// searches a range line by line and, on each, tries one start after the other; a failing try can take as long as
// the rest of the line, so a line without a match could take time in the square of its length.
#include "qeltexteditor/RegexTargetSearch.h"

#include "qeltexteditor/QELScintillaView.h"
#include "qeltexteditor/ScintillaMessages.h"

#include <algorithm>
#include <string_view>

namespace qeltexteditor {

using namespace sci;

namespace {

// The flags a regular-expression search of the component reads, and those it ignores (whole word, word start).
constexpr int32_t kReadFlags = SCFIND_MATCHCASE | SCFIND_POSIX;
constexpr int32_t kKnownFlags = kReadFlags | SCFIND_REGEXP | SCFIND_WHOLEWORD | SCFIND_WORDSTART;

bool IsLineEnd(unsigned char c) { return c == '\r' || c == '\n'; }

void SetTarget(QELScintillaView& view, int32_t start, int32_t end)
{
    view.Send(SCI_SETTARGETSTART, start);
    view.Send(SCI_SETTARGETEND, end);
}

}

// The searched range of the document, `low` to `high`, its bytes at hand from the one before it to the one after.
struct RegexTargetSearch::Range {
    QELScintillaView& view;
    const char* window;
    int32_t windowStart;
    int32_t windowEnd;
    int32_t low;
    int32_t high;
    int32_t length;
    bool utf8;

    unsigned char At(int32_t position) const
    {
        if (position >= windowStart && position < windowEnd)
            return static_cast<unsigned char>(window[position - windowStart]);
        return static_cast<unsigned char>(view.Send(SCI_GETCHARAT, position));
    }

    bool LineStartAt(int32_t position) const { return position == 0 || IsLineEnd(At(position - 1)); }
    bool LineEndAt(int32_t position) const { return position == length || IsLineEnd(At(position)); }

    // Whether the component takes the position as it is: not inside a character, nor between CR and LF.
    bool Whole(int32_t position) const
    {
        if (position == 0 || position == length)
            return true;
        return !(At(position - 1) == '\r' && At(position) == '\n') && !(utf8 && (At(position) & 0xC0) == 0x80);
    }

    // Whether the match in the target may have ended inside a character, its end then moved past the character:
    // after its first match on a line the component's backward search reports the end where it stood.
    bool EndsInsideCharacter(int32_t match) const
    {
        const auto end = static_cast<int32_t>(view.Send(SCI_GETTARGETEND));
        return utf8 && end > match && At(end - 1) >= 0x80;
    }

    std::string_view Line(int32_t from, int32_t to) const
    {
        return {window + (from - windowStart), static_cast<std::size_t>(to - from)};
    }

    // The end of the line's stretch that starts at `from`: its first line end, or the range's end.
    int32_t StretchEnd(int32_t from) const
    {
        const std::string_view rest = Line(from, high);
        const std::size_t end = rest.find_first_of("\r\n");
        return end == std::string_view::npos ? high : from + static_cast<int32_t>(end);
    }

    // The start of the line's stretch that ends at `to`: just after the line end before it, or the range's start.
    int32_t StretchStart(int32_t to) const
    {
        const std::string_view before = Line(low, to);
        const std::size_t end = before.find_last_of("\r\n");
        return end == std::string_view::npos ? low : low + static_cast<int32_t>(end) + 1;
    }

    // Whether the component searches the stretch: "^" needs the line's start, "$" its end.
    bool Searched(const RegexStarts& starts, int32_t from, int32_t to) const
    {
        return !(from == low && starts.NeedsLineStart() && !LineStartAt(from)) &&
               !(to == high && starts.NeedsLineEnd() && !LineEndAt(to));
    }
};

RegexTargetSearch::SettingsHeld::SettingsHeld(RegexTargetSearch& search) : search_(search)
{
    search_.holding_ = true;
    search_.held_ = false;
}

RegexTargetSearch::SettingsHeld::~SettingsHeld()
{
    search_.holding_ = false;
    search_.held_ = false;
}

std::optional<int32_t> RegexTargetSearch::Find(QELScintillaView& view, const TextString& pattern, int32_t start,
                                               int32_t end)
{
    const Settings& settings = CurrentSettings(view);
    const RegexStarts* starts = settings.followed ? Starts(pattern, settings) : nullptr;
    if (!starts)
        return std::nullopt;
    const auto length = static_cast<int32_t>(view.Send(SCI_GETLENGTH));
    if (start < 0 || end < 0 || start > length || end > length)
        return std::nullopt;
    const int32_t low = std::min(start, end), high = std::max(start, end);
    const int32_t windowStart = std::max(low - 1, 0), windowEnd = std::min(high + 1, length);
    const char* window = windowEnd == windowStart ? ""
        : reinterpret_cast<const char*>(view.Send(SCI_GETRANGEPOINTER, windowStart, windowEnd - windowStart));
    if (!window)
        return std::nullopt;
    const Range range{view, window, windowStart, windowEnd, low, high, length, settings.utf8};
    if (!range.Whole(low) || !range.Whole(high))
        return std::nullopt;
    const std::optional<int32_t> found = start <= end ? Forward(*starts, range) : Backward(*starts, range);
    if (found == -1)
        SetTarget(view, start, end);
    return found;
}

const RegexTargetSearch::Settings& RegexTargetSearch::CurrentSettings(QELScintillaView& view)
{
    if (held_)
        return settings_;
    settings_.flags = static_cast<int32_t>(view.Send(SCI_GETSEARCHFLAGS));
    settings_.followed = (settings_.flags & SCFIND_REGEXP) != 0 && (settings_.flags & ~kKnownFlags) == 0;
    if (settings_.followed) {
        const intptr_t codePage = view.Send(SCI_GETCODEPAGE);
        settings_.utf8 = codePage == SC_CP_UTF8;
        settings_.followed = (codePage == 0 || settings_.utf8) && view.Send(SCI_GETLINEENDTYPESACTIVE) == 0;
    }
    if (settings_.followed) {
        char words[257] = {};
        const intptr_t count = view.Send(SCI_GETWORDCHARS, 0, reinterpret_cast<intptr_t>(words));
        settings_.wordChars.assign(words, static_cast<std::size_t>(std::clamp<intptr_t>(count, 0, 256)));
    }
    held_ = holding_;
    return settings_;
}

const RegexStarts* RegexTargetSearch::Starts(const TextString& pattern, const Settings& settings)
{
    const int32_t flags = settings.flags & kReadFlags;
    if (!read_ || pattern != pattern_ || flags != readFlags_ || settings.wordChars != readWordChars_) {
        RegexStarts::ByteSet wordSet;
        for (const char c : settings.wordChars)
            wordSet.set(static_cast<unsigned char>(c));
        starts_ = RegexStarts::Read(pattern, (flags & SCFIND_MATCHCASE) != 0, (flags & SCFIND_POSIX) != 0, wordSet);
        pattern_ = pattern;
        readFlags_ = flags;
        readWordChars_ = settings.wordChars;
        read_ = true;
    }
    return starts_ ? &*starts_ : nullptr;
}

int32_t RegexTargetSearch::SearchFrom(QELScintillaView& view, int32_t start, int32_t end) const
{
    SetTarget(view, start, end);
    return static_cast<int32_t>(view.SendText(SCI_SEARCHINTARGET, static_cast<intptr_t>(pattern_.size()), pattern_));
}

// The first line with a match, searched from the match's start on: the component finds it at its first try, and
// finds the same match as from the range's start, no word boundary or "^" standing where a match begins.
std::optional<int32_t> RegexTargetSearch::Forward(const RegexStarts& starts, const Range& range)
{
    for (int32_t from = range.low;;) {
        const int32_t to = range.StretchEnd(from);
        const int64_t at = range.Searched(starts, from, to) ? starts.FirstStart(range.Line(from, to)) : -1;
        if (at >= 0) {
            const auto match = static_cast<int32_t>(from + at);
            if (!range.Whole(match))
                return std::nullopt;
            return SearchFrom(range.view, match, range.high);
        }
        if (to == range.high)
            return -1;
        from = to + (range.At(to) == '\r' && range.At(to + 1) == '\n' ? 2 : 1);
    }
}

// The last line with a match, its match found forwards from where the component's backward search lands on it: the
// same match, but for an end inside a character.
std::optional<int32_t> RegexTargetSearch::Backward(const RegexStarts& starts, const Range& range)
{
    for (int32_t to = range.high;;) {
        const int32_t from = range.StretchStart(to);
        const int64_t at = range.Searched(starts, from, to) ? starts.BackwardStart(range.Line(from, to)) : -1;
        if (at >= 0) {
            const auto match = static_cast<int32_t>(from + at);
            if (!range.Whole(match))
                return std::nullopt;
            if (SearchFrom(range.view, match, to) == match && !range.EndsInsideCharacter(match))
                return match;
            return std::nullopt;
        }
        if (from == range.low)
            return -1;
        to = from - (from - 2 >= range.low && range.At(from - 2) == '\r' && range.At(from - 1) == '\n' ? 2 : 1);
    }
}

}
