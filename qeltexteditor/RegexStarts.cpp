// Where the editing component's regular expressions can match on a line: a forward pass that keeps the earliest start
// of every partial match, and a backward pass marking every start.
#include "qeltexteditor/RegexStarts.h"

#include <algorithm>
#include <array>
#include <limits>

namespace qeltexteditor {

namespace {

// The component's bound on the steps of its backward search within a line.
constexpr std::size_t kBackwardSteps = 1000;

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
