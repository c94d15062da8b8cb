// Regular-expression searches in the target: the search handler's answer and target are the component's own, over
// patterns of every form, line ends, character encodings and ranges; and a line a million letters long is searched
// in time linear in its length.
#include "EditorTestSupport.h"

#include "qeltexteditor/ScintillaMessages.h"
#include "qeltexteditor/SearchHandler.h"

#include <chrono>
#include <random>

namespace qeltexteditor_tests {
namespace {

using namespace sci;

// The handler's search in the target, open to the test.
class OpenSearch : public SearchHandler {
public:
    using SearchHandler::FindInTarget;
    using SearchHandler::SearchHandler;
};

struct Answer {
    int32_t position;
    int32_t targetStart;
    int32_t targetEnd;
    bool operator==(const Answer& other) const
    {
        return position == other.position && targetStart == other.targetStart && targetEnd == other.targetEnd;
    }
};

std::ostream& operator<<(std::ostream& out, const Answer& answer)
{
    return out << answer.position << " [" << answer.targetStart << ", " << answer.targetEnd << ")";
}

class RegexSearch : public EditorTest {
protected:
    RegexSearch() : search_(&Editor()) {}

    void Set(const TextString& text, int32_t flags, bool utf8 = true)
    {
        Editor().GetView()->Send(SCI_SETCODEPAGE, utf8 ? SC_CP_UTF8 : 0);
        Editor().SetText(text);
        Editor().GetView()->Send(SCI_SETSEARCHFLAGS, flags);
    }

    Answer Handler(const TextString& pattern, int32_t start, int32_t end)
    {
        const int32_t position = search_.FindInTarget(pattern, static_cast<int32_t>(pattern.size()), start, end);
        return {position, Editor().GetTargetStart(), Editor().GetTargetEnd()};
    }

    Answer Component(const TextString& pattern, int32_t start, int32_t end)
    {
        QELScintillaView& view = *Editor().GetView();
        view.Send(SCI_SETTARGETSTART, start);
        view.Send(SCI_SETTARGETEND, end);
        const auto position =
            static_cast<int32_t>(view.SendText(SCI_SEARCHINTARGET, static_cast<intptr_t>(pattern.size()), pattern));
        return {position, Editor().GetTargetStart(), Editor().GetTargetEnd()};
    }

    // Every range between one of `positions` and one of `others`, both ways: the handler answers as the component.
    void ExpectTheComponentsAnswers(const TextString& pattern, const std::vector<int32_t>& positions,
                                    const std::vector<int32_t>& others)
    {
        for (const int32_t one : positions)
            for (const int32_t other : others)
                for (const auto& [start, end] : {std::pair(one, other), std::pair(other, one)}) {
                    const Answer expected = Component(pattern, start, end);
                    EXPECT_EQ(Handler(pattern, start, end), expected)
                        << "/" << pattern << "/ from " << start << " to " << end << " flags "
                        << Editor().GetView()->Send(SCI_GETSEARCHFLAGS);
                }
    }

    OpenSearch search_;
};

std::vector<int32_t> EveryPosition(const TextString& text)
{
    std::vector<int32_t> positions;
    for (int32_t at = 0; at <= static_cast<int32_t>(text.size()); ++at)
        positions.push_back(at);
    return positions;
}

TEST_F(RegexSearch, PatternsOfEveryFormFindWhatTheComponentFinds)
{
    const TextString text = "ab Ab_aB\r\nx1 [a]-b$^\n\n\xC3\xA9t\xC3\xA9 ab\rcd aab-\r\nAB";
    const char* const patterns[] = {
        "ab", "a.b", "[a-b]b", "[^a]b", "\\w+", "\\W", "\\d", "\\s", "a*", "a+b", "a*?b", "a+?", "a?b", "[ab]?b",
        "[]a]", "[-x]", "[\\d_]", "^", "$", "^$", "^ab", "b$", "\\$", "^\\w*$", "\\<a\\w", "b\\>", "a\\>", "\\(a\\)b",
        "(a)b", "\\x61b", "\\.", ".\\>", "[A-Z]b", "\xC3\xA9", ".t", "\\<\\w", "\\>", "\\(\\)", "a\\1", "*a", "[a-c-e]",
        "b\\\\$", "[^]a]*", "-\\<b", "$b",
    };
    for (const int32_t flags : {SCFIND_REGEXP, SCFIND_REGEXP | SCFIND_MATCHCASE, SCFIND_REGEXP | SCFIND_POSIX, SCFIND_REGEXP | SCFIND_WHOLEWORD})
        for (const char* pattern : patterns) {
            Set(text, flags);
            ExpectTheComponentsAnswers(pattern, EveryPosition(text), {0, 3, 9, 10, 20, 21, 23, 30, 31, 38, 42});
        }
}

TEST_F(RegexSearch, RandomPatternsOverRandomLinesFindWhatTheComponentFinds)
{
    const char* const atoms[] = {"a", "b", "A", ".", "[ab]", "[^a]", "[a-c]", "\\w", "\\W", "\\d", "x", "\\(", "\\)",
                                 "(", ")", "*", "+", "?", "*?", "^", "$", "\\<", "\\>", "_", " ", "[-a]", "\\x62"};
    const char letters[] = "aabAB_x1 -\n";
    std::mt19937 random(95);
    for (int round = 0; round < 400; ++round) {
        TextString pattern;
        for (int atom = 1 + static_cast<int>(random() % 4); atom > 0; --atom)
            pattern += atoms[random() % std::size(atoms)];
        TextString text;
        for (int letter = static_cast<int>(random() % 16); letter > 0; --letter)
            text += letters[random() % (std::size(letters) - 1)];
        Set(text, SCFIND_REGEXP | (random() % 2 ? SCFIND_MATCHCASE : 0) | (random() % 4 ? 0 : SCFIND_POSIX));
        ExpectTheComponentsAnswers(pattern, EveryPosition(text), EveryPosition(text));
    }
}

TEST_F(RegexSearch, LongLinesAndManyMatchesFindWhatTheComponentFinds)
{
    // Searched backwards, the component lands on the thousandth match after the first on a line.
    Set(TextString(1500, 'a') + "\n" + TextString(900, 'a'), SCFIND_REGEXP);
    ExpectTheComponentsAnswers("a", {0, 700, 1500, 1501, 2000, 2401}, {0, 1500, 2401});
    ExpectTheComponentsAnswers("a*a", {0, 1501, 2401}, {0, 2401});
    // Bytes of characters of several bytes, without the document's encoding and with it.
    const TextString accents = "\xC3\xA9\xC3\xA9x\xC3\xA9";
    for (const bool utf8 : {false, true}) {
        Set(accents, SCFIND_REGEXP, utf8);
        for (const char* pattern : {"\\xA9", "\\xA9x", ".x", "[\\x80-\\xFF]*x", "\xC3"})
            ExpectTheComponentsAnswers(pattern, EveryPosition(accents), EveryPosition(accents));
    }
}

TEST_F(RegexSearch, ALineOfAMillionLettersIsSearchedInLinearTime)
{
    // A search that tried each start in turn would take hours here: every try runs to the end of the line.
    const TextString line(1000000, 'a');
    const struct {
        const TextString* text;
        const char* pattern;
        int32_t found;          // where, or -1
        int32_t foundBackward;  // where a search backwards from the end lands
        int32_t remains;        // the length after the matches are replaced by nothing
    } cases[] = {
        {&line, "a*b", -1, -1, 1000000},
        {&line, "[a-z]*x", -1, -1, 1000000},
        {&line, ".*x$", -1, -1, 1000000},
        {nullptr, "a*b", 1000001, 1000001, 1000001},
        {nullptr, "x*b$", 1000000, 1000001, 1000000},
    };
    for (const auto& c : cases) {
        // The line without a match is set once; the one with a match, after "xb", again after every replacement.
        if (!c.text || Editor().GetLength() != static_cast<int32_t>(c.text->size()))
            Set(c.text ? *c.text : line + "xb", SCFIND_REGEXP);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Editor().FindCount(c.pattern, -1, -1), c.found < 0 ? 0 : 1) << c.pattern;
        Editor().SetSelection({0, 0});
        Editor().FindNext(c.pattern);
        EXPECT_EQ(Editor().GetSelection().first, c.found < 0 ? 0 : c.found) << c.pattern;
        Editor().SetSelection({Editor().GetLength(), Editor().GetLength()});
        Editor().FindPrev(c.pattern);
        EXPECT_EQ(Editor().GetSelection().first, c.found < 0 ? Editor().GetLength() : c.foundBackward) << c.pattern;
        Editor().ReplaceAll(c.pattern, "");
        EXPECT_EQ(Editor().GetLength(), c.remains) << c.pattern;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << c.pattern;
    }
}

}
}
