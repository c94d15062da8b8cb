// The editing component's regular expressions read as it compiles them, into the items that the line scans follow.
#include "qeltexteditor/RegexStarts.h"

#include <charconv>

namespace qeltexteditor {

namespace {

// The component's bound on groups: nine and the whole match.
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

    // A character; `withCase`, as the class of both its cases.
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

}
