// Where the editing component's regular expressions can match on a line: the pattern read as the component compiles
// it, a forward pass that keeps the earliest start of every partial match, and a backward pass marking every start.
#include "qeltexteditor/RegexStarts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace qeltexteditor {

namespace {

// The component's bound on the steps of its backward search within a line.
constexpr std::size_t kBackwardSteps = 1000;
// Its bound on groups: nine and the whole match.
constexpr int kMostGroups = 10;

// The value of two hexadecimal digits, or -1.
int HexByte(char high, char low)
{
    const char digits[] = {high, low};
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits, digits + 2, value, 16);
    return error == std::errc() && end == digits + 2 ? static_cast<int>(value) : -1;
}

// `c`, and its other case when it is an ASCII letter and case does not count.
void AddWithCase(RegexStarts::ByteSet& set, unsigned char c, bool matchCase)
{
    set.set(c);
    if (matchCase)
        return;
    if (c >= 'a' && c <= 'z')
        set.set(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
        set.set(c - 'A' + 'a');
}

}

// Reads a pattern as the component compiles it, item by item; an unsupported form ends the reading.
class RegexStarts::Reader {
public:
    Reader(std::string_view pattern, bool matchCase, bool posix, const ByteSet& wordChars)
        : pattern_(pattern), matchCase_(matchCase), posix_(posix), wordChars_(wordChars)
    {
    }

    std::optional<std::vector<Item>> Items()
    {
        if (pattern_.empty() || pattern_.find('\0') != std::string_view::npos)
            return std::nullopt;
        while (ok_ && at_ < pattern_.size())
            Next();
        if (!ok_ || openGroups_ != 0)
            return std::nullopt;
        return std::move(items_);
    }

private:
    // What the item before the one being read was, as the component's checks of closures and groups see it.
    enum class Last { Nothing, Byte, Closure, Other, LineStart, GroupStart, WordStart };

    char Peek(std::size_t ahead) const { return at_ + ahead < pattern_.size() ? pattern_[at_ + ahead] : '\0'; }

    void Emit(Kind kind, const ByteSet& bytes, Last last)
    {
        items_.push_back({kind, bytes});
        last_ = last;
    }

    // One byte of `bytes`; `byClass` when the component tests it as a class rather than as one character.
    void EmitByte(const ByteSet& bytes, bool byClass)
    {
        Emit(Kind::One, bytes, Last::Byte);
        lastByClass_ = byClass;
    }

    // A character, as a class of both its cases `withCase`.
    void EmitChar(unsigned char c, bool withCase)
    {
        ByteSet bytes;
        AddWithCase(bytes, c, !withCase);
        EmitByte(bytes, withCase);
    }

    void Next()
    {
        const char c = pattern_[at_++];
        switch (c) {
        case '.':
            return EmitByte(ByteSet().set(), false);
        case '^':
            if (at_ == 1)
                return Emit(Kind::LineStart, {}, Last::LineStart);
            return EmitChar('^', false);
        case '$':
            if (at_ == pattern_.size())
                return Emit(Kind::LineEnd, {}, Last::Other);
            return EmitChar('$', false);
        case '[':
            return Class();
        case '*':
        case '+':
        case '?':
            return Closure(c);
        case '\\':
            return Backslash();
        default:
            break;
        }
        if (posix_ && (c == '(' || c == ')'))
            return Group(c == '(');
        const auto byte = static_cast<unsigned char>(c);
        EmitChar(byte, !matchCase_ && wordChars_[byte]);
    }

    void Closure(char c)
    {
        if (last_ == Last::Closure) {
            // The component ignores a closure after "*" or "+", which makes "*?" and "+?" lazy: the same matches.
            // After "?" it builds a closure that never matches: left to it.
            ok_ = lastClosure_ != '?';
            return;
        }
        if (last_ != Last::Byte) {
            ok_ = false;
            return;
        }
        Item& item = items_.back();
        // The component's "?" after a class takes any number of its bytes.
        if (c == '+')
            items_.push_back({Kind::Any, item.bytes});
        else
            item.kind = c == '*' || lastByClass_ ? Kind::Any : Kind::Optional;
        last_ = Last::Closure;
        lastClosure_ = c;
    }

    void Group(bool opens)
    {
        if (opens) {
            ok_ = groups_++ < kMostGroups;
            ++openGroups_;
            last_ = Last::GroupStart;
            return;
        }
        ok_ = last_ != Last::GroupStart && openGroups_ > 0;
        --openGroups_;
        last_ = Last::Other;
    }

    void Backslash()
    {
        if (at_ == pattern_.size()) {
            ok_ = false;  // a backslash at the end
            return;
        }
        const char c = pattern_[at_++];
        if (c == '<')
            return Emit(Kind::WordStart, {}, Last::WordStart);
        if (c == '>') {
            ok_ = last_ != Last::WordStart;
            return Emit(Kind::WordEnd, {}, Last::Other);
        }
        if (c >= '1' && c <= '9') {
            ok_ = false;  // a back reference
            return;
        }
        if (!posix_ && (c == '(' || c == ')'))
            return Group(c == '(');
        ByteSet bytes;
        const std::optional<unsigned char> single = Escape(c, bytes);
        if (single)
            bytes.set(*single);  // an escaped character counts its case
        EmitByte(bytes, !single);
    }

    // The escape after a backslash, `c` read: its character, or none with its class added to `bytes`.
    std::optional<unsigned char> Escape(char c, ByteSet& bytes)
    {
        switch (c) {
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        case 'x': {
            const int byte = HexByte(Peek(0), Peek(1));
            if (byte < 0)
                return 'x';
            at_ += 2;
            return static_cast<unsigned char>(byte);
        }
        default:
            break;
        }
        for (int byte = 0; byte < 256; ++byte) {
            const bool digit = byte >= '0' && byte <= '9';
            const bool space = byte == ' ' || (byte >= '\t' && byte <= '\r');
            const bool in = c == 'd' ? digit : c == 'D' ? !digit : c == 's' ? space : c == 'S' ? !space
                          : c == 'w' ? bool(wordChars_[byte]) : c == 'W' ? !wordChars_[byte] : false;
            if (in)
                bytes.set(byte);
        }
        if (std::string_view("dDsSwW").find(c) != std::string_view::npos)
            return std::nullopt;
        return static_cast<unsigned char>(c);
    }

    // A bracketed class, its "[" read.
    void Class()
    {
        ByteSet bytes;
        const bool negated = Peek(0) == '^';
        at_ += negated ? 1 : 0;
        int previous = 0;  // the last character added; -1 after a class such as \d
        for (const char leading : {'-', ']'})
            if (Peek(0) == leading) {
                bytes.set(static_cast<unsigned char>(leading));
                previous = leading;
                ++at_;
            }
        bool afterRange = false;
        while (ok_ && at_ < pattern_.size() && pattern_[at_] != ']') {
            const char c = pattern_[at_++];
            const bool range = c == '-' && previous >= 0 && Peek(0) != ']';
            // A range's bounds as escapes, or a dash right after a range, read in ways left to the component.
            ok_ = !(c == '-' && (afterRange || (range && Peek(0) == '\\')));
            afterRange = false;
            if (range) {
                if (at_ == pattern_.size())
                    break;
                const auto last = static_cast<unsigned char>(pattern_[at_++]);
                for (int byte = previous + 1; byte <= last; ++byte)
                    AddWithCase(bytes, static_cast<unsigned char>(byte), matchCase_);
                afterRange = true;
            } else if (c == '\\' && at_ < pattern_.size()) {
                const std::optional<unsigned char> single = Escape(pattern_[at_++], bytes);
                if (single)
                    bytes.set(*single);
                previous = single ? *single : -1;
            } else {
                previous = static_cast<unsigned char>(c);
                AddWithCase(bytes, static_cast<unsigned char>(c), matchCase_);
            }
        }
        if (at_ == pattern_.size()) {
            ok_ = false;  // no "]"
            return;
        }
        ++at_;
        EmitByte(negated ? ~bytes : bytes, true);
    }

    std::string_view pattern_;
    bool matchCase_;
    bool posix_;
    const ByteSet& wordChars_;
    std::size_t at_ = 0;
    bool ok_ = true;
    int groups_ = 1;
    int openGroups_ = 0;
    Last last_ = Last::Nothing;
    bool lastByClass_ = false;
    char lastClosure_ = '\0';
    std::vector<Item> items_;
};

std::optional<RegexStarts> RegexStarts::Read(std::string_view pattern, bool matchCase, bool posix,
                                             const ByteSet& wordChars)
{
    std::optional<std::vector<Item>> items = Reader(pattern, matchCase, posix, wordChars).Items();
    if (!items)
        return std::nullopt;
    // A word boundary a match can begin with holds differently where the component's search starts: left to it.
    for (const Item& item : *items) {
        if (item.kind == Kind::WordStart || item.kind == Kind::WordEnd)
            return std::nullopt;
        if (item.kind == Kind::One)
            break;
    }
    RegexStarts starts;
    starts.items_ = std::move(*items);
    starts.takes_.assign(starts.items_.size() * 256, 0);
    for (std::size_t i = 0; i < starts.items_.size(); ++i)
        for (int byte = 0; byte < 256; ++byte)
            starts.takes_[i * 256 + byte] = starts.items_[i].kind <= Kind::Optional && starts.items_[i].bytes[byte];
    starts.wordChars_ = wordChars;
    starts.needsLineStart_ = pattern.front() == '^';
    starts.needsLineEnd_ = pattern.back() == '$' && (pattern.size() < 2 || pattern[pattern.size() - 2] != '\\');
    starts.lineEndOnly_ = pattern == "$";
    return starts;
}

bool RegexStarts::IsWord(std::string_view line, std::size_t at) const
{
    // The component reads a zero past the end of the line.
    return wordChars_[at < line.size() ? static_cast<unsigned char>(line[at]) : 0];
}

bool RegexStarts::Holds(Kind assertion, std::string_view line, std::size_t at) const
{
    switch (assertion) {
    case Kind::LineStart:
        return at == 0;
    case Kind::LineEnd:
        return at >= line.size();
    case Kind::WordStart:
        return (at == 0 || !IsWord(line, at - 1)) && IsWord(line, at);
    case Kind::WordEnd:
        return at != 0 && IsWord(line, at - 1) && !IsWord(line, at);
    default:
        return true;
    }
}

int64_t RegexStarts::FirstStart(std::string_view line) const
{
    if (lineEndOnly_)
        return static_cast<int64_t>(line.size());
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    const std::size_t count = items_.size();
    // For each item, the earliest start of a partial match that has reached it, where the line is and one further.
    std::vector<std::size_t> starts(2 * (count + 1), none);
    std::size_t* now = starts.data();
    std::size_t* next = now + count + 1;
    const bool skips = !needsLineStart_ && items_.front().kind == Kind::One;
    std::size_t best = none;
    for (std::size_t at = 0;; ++at) {
        if (best == none && (needsLineStart_ ? at == 0 : at < line.size()))
            now[0] = std::min(now[0], at);
        for (std::size_t i = 0; i < count; ++i) {
            const Kind kind = items_[i].kind;
            if (now[i] != none && kind != Kind::One &&
                (kind == Kind::Any || kind == Kind::Optional || Holds(kind, line, at)))
                now[i + 1] = std::min(now[i + 1], now[i]);
        }
        best = std::min(best, now[count]);
        if (at == line.size() || (best != none && std::none_of(now, now + count, [best](std::size_t start) {
                                       return start < best;
                                   })))
            break;
        const auto byte = static_cast<unsigned char>(line[at]);
        bool alive = false;
        std::fill(next, next + count + 1, none);
        for (std::size_t i = 0; i < count; ++i) {
            if (now[i] >= best || !Takes(i, byte))
                continue;
            std::size_t& to = next[items_[i].kind == Kind::Any ? i : i + 1];
            to = std::min(to, now[i]);
            alive = true;
        }
        std::swap(now, next);
        if (!alive && skips && best == none)
            while (at + 1 < line.size() && !Takes(0, static_cast<unsigned char>(line[at + 1])))
                ++at;
    }
    return best == none ? -1 : static_cast<int64_t>(best);
}

void RegexStarts::MatchesFrom(std::string_view line, std::size_t at, const char* further, char* here) const
{
    const std::size_t count = items_.size();
    here[count] = 1;
    const bool inside = at < line.size();
    const auto byte = static_cast<unsigned char>(inside ? line[at] : 0);
    for (std::size_t i = count; i-- > 0;) {
        const bool takes = inside && Takes(i, byte);
        switch (items_[i].kind) {
        case Kind::One:
            here[i] = takes && further[i + 1];
            break;
        case Kind::Any:
            here[i] = here[i + 1] || (takes && further[i]);
            break;
        case Kind::Optional:
            here[i] = here[i + 1] || (takes && further[i + 1]);
            break;
        default:
            here[i] = here[i + 1] && Holds(items_[i].kind, line, at);
            break;
        }
    }
}

int64_t RegexStarts::BackwardStart(std::string_view line) const
{
    if (lineEndOnly_)
        return static_cast<int64_t>(line.size());
    if (needsLineStart_)  // one match at most, and no steps after it
        return FirstStart(line);
    // The starts from the last one down, of which the search lands on the one kBackwardSteps after the first.
    std::array<std::size_t, kBackwardSteps + 1> lowest{};
    std::size_t found = 0;
    std::vector<char> matches(2 * (items_.size() + 1), 0);
    char* further = matches.data();
    char* here = further + items_.size() + 1;
    MatchesFrom(line, line.size(), further, here);
    for (std::size_t at = line.size(); at-- > 0;) {
        std::swap(further, here);
        MatchesFrom(line, at, further, here);
        if (here[0])
            lowest[found++ % lowest.size()] = at;
    }
    if (found == 0)
        return -1;
    const std::size_t steps = std::min(found - 1, kBackwardSteps);
    return static_cast<int64_t>(lowest[(found - 1 - steps) % lowest.size()]);
}

}
