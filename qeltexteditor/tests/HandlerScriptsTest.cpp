// The handlers driven by real keystrokes and clicks through texteditor-script: each fixture script holds its
// expected output after the commands that print it; margins, brace highlights and search flags are checked here.
#include "EditorTestSupport.h"

#include <filesystem>
#include <fstream>

namespace qeltexteditor_tests {
namespace {

// Splits a fixture into the script and the output its "> " lines expect.
void ReadFixture(const std::string& name, std::string& script, std::string& expected)
{
    std::ifstream in(std::filesystem::path(PROFILER_FIXTURES) / (name + ".script"));
    // ASSERT leaves only this function, which is why it returns void and fills references; the
    // caller goes on with empty texts, and the test is already marked as failed.
    ASSERT_TRUE(in) << name;
    for (std::string line; std::getline(in, line);) {
        // The marker is two characters: "> " alone stands for an empty output line, while a bare
        // ">" stays in the script.
        if (line.compare(0, 2, "> ") == 0)
            expected += line.substr(2) + '\n';
        else
            script += line + '\n';
    }
}

class HandlerScripts : public testing::TestWithParam<const char*> {};

TEST_P(HandlerScripts, PrintWhatTheFixtureExpects)
{
    std::string script;
    std::string expected;
    ReadFixture(GetParam(), script, expected);
    const ScriptResult result = RunScript(script);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.out, expected);
}

// The names are listed by hand: a new fixture runs only once it's added here.
INSTANTIATE_TEST_SUITE_P(Fixtures, HandlerScripts,
                         testing::Values("indent", "search", "emptymatches", "comments", "folds", "bookmarks"));

// Gives a text of count lines in script form, where each break is a backslash and an n that the
// interpreter turns into a newline. The last line is empty: 3 gives two x lines and an empty one.
std::string Lines(int count)
{
    std::string text;
    for (int line = 1; line < count; ++line)
        text += "x\\n";
    return text;
}

TEST(MarginScripts, LineNumberDigitsFollowTheLineCount)
{
    // "9" is 7 pixels wide in DejaVu Sans Mono 10: width = 7 x digits + 4.
    const std::vector<std::pair<int, int>> table = {{1, 18}, {9, 18}, {99, 25}, {999, 32}, {1000, 39}};
    // The margin leaves room for one digit more than the line count has: 99 lines take 3 digits, 7
    // x 3 + 4 = 25, and 1000 lines take 5, giving 39.
    for (const auto& [lines, width] : table) {
        const ScriptResult result = RunScript("option linenumbers on\nset \"" + Lines(lines) + "\"\nmargins\n");
        EXPECT_EQ(LinesStarting(result.out, "margin 0"), std::vector<std::string>{"margin 0 " + std::to_string(width)})
            << lines;
        EXPECT_EQ(LinesStarting(result.out, "digit"), std::vector<std::string>{"digit 7"});
    }
}

// The newline typed at the end turns 99 lines into 100, so the margin goes from 3 digits to 4. The
// scroll width shrinks by that one digit, 7 pixels.
TEST(MarginScripts, ALineThatAddsADigitWidensTheMarginAndNarrowsTheScrollWidth)
{
    const ScriptResult result =
        RunScript("option linenumbers on\nset \"" + Lines(99) + "\"\nmargins\nkey End ctrl\ntype \"\\n\"\nmargins\n");
    EXPECT_EQ(LinesStarting(result.out, "margin 0"), (std::vector<std::string>{"margin 0 25", "margin 0 32"}));
    const std::vector<std::string> scroll = LinesStarting(result.out, "scroll ");
    ASSERT_EQ(scroll.size(), 2u);
    EXPECT_EQ(std::stoi(scroll[0].substr(7)) - std::stoi(scroll[1].substr(7)), 7);
}

TEST(IndentScripts, BraceHighlightsFollowTheCaret)
{
    // Positions in the text: "(" is 1, the first ")" is 3 and the lone ")" is 5. Caret 3 stands
    // right before a brace, yet counts as no match while sloppy matching is off. Tracing starts
    // after the text is set, so its sends aren't listed.
    const ScriptResult result = RunScript(R"script(lexer CPP
option bracematch on
set "f(a) )"
trace on
caret 4
caret 6
caret 3
option bracesloppy on
option guide on
caret 1
)script");
    // After ")" of f(a): 3 and 1; after the lone ")": bad light and guide 0; inside: cleared; sloppy before "(": 1
    // and 3 with the guide at column 0.
    EXPECT_EQ(LinesStarting(result.out, "send 2351 "),
              (std::vector<std::string>{"send 2351 3 1", "send 2351 -1 -1", "send 2351 1 3"}));
    EXPECT_EQ(LinesStarting(result.out, "send 2352 "), std::vector<std::string>{"send 2352 5 0"});
    EXPECT_EQ(LinesStarting(result.out, "send 2134 "), (std::vector<std::string>{"send 2134 0 0", "send 2134 0 0"}));
}

TEST(IndentScripts, WholeWordSearchFlagsNeitherStopTheClosingBraceNorAFollowingReplace)
{
    // "{" after ")" is no whole word; the brace count is literal and keeps the flags and the found match.
    const ScriptResult result = RunScript(R"script(lexer CPP
flags 2
set "ab\nint f(){"
find "ab"
caret 11
type "\n"
select 0 2
replace "ab" "xy"
print
count "in"
)script");
    // The text is 11 characters long up to "{", so caret 11 is its end. The count is 0 because
    // "in" occurs only inside "int" and the whole-word flag is still set; without the flag it
    // would be 1.
    EXPECT_EQ(result.out, "text \"xy\\nint f(){\\n\\n}\"\nsel 0 2\ncount 0\n");
}

TEST(NotificationScripts, TypingAddsACharacterThenUpdatesTheContent)
{
    // The "x" is typed before notifying starts, so only the newline, ch 10, is recorded.
    const ScriptResult result = RunScript("type \"x\"\nnotify on\ntype \"\\n\"\nnotify off\n");
    std::vector<std::string> kinds;
    // The space after the number keeps out kinds such as 10 or 17.
    for (const std::string& line : LinesStarting(result.out, "notify "))
        if (line.compare(0, 9, "notify 1 ") == 0 || line.compare(0, 9, "notify 7 ") == 0)
            kinds.push_back(line);
    EXPECT_EQ(kinds, (std::vector<std::string>{"notify 1 position 0 ch 10 modifiers 0 modtype 0 lines 0 updated 0",
                                               "notify 7 position 0 ch 0 modifiers 0 modtype 0 lines 0 updated 3"}));
}

// However many matches, the handlers hear of a replace-all once, and one undo takes it back whole.
TEST(NotificationScripts, ReplaceAllIsOneChangeAndOneUndoStep)
{
    const ScriptResult result = RunScript(
        "set \"a\\nab\\naab\"\nnotify on\nreplaceall \"a\" \"xy\"\nnotify off\nprint\nkey z ctrl\nprint\n");
    // modtype 19 combines the component's flags for insertion 1, deletion 2 and user action 16.
    // The undo comes after notify off, so its own changes aren't in this list.
    EXPECT_EQ(LinesStarting(result.out, "notify 8 "),
              (std::vector<std::string>{"notify 8 position 0 ch 0 modifiers 0 modtype 19 lines 0 updated 0"}));
    EXPECT_EQ(LinesStarting(result.out, "text "),
              (std::vector<std::string>{"text \"xy\\nxyb\\nxyxyb\"", "text \"a\\nab\\naab\""}));
}

TEST(DriverScripts, BadLinesEndTheScriptWithTheirNumber)
{
    const std::vector<std::pair<std::string, std::string>> table = {
        {"frobnicate\n", "line 1: unknown command frobnicate\n"},
        {"# comment\nset \"open\n", "line 2: text not closed\n"},
        {"set \"\\q\"\n", "line 1: unknown escape \\q\n"},
        {"set \"\\x4\"\n", "line 1: bad \\x escape\n"},
        {"caret x\n", "line 1: bad number x\n"},
        {"set abc\n", "line 1: expected a quoted text, got abc\n"},
        {"option bogus on\n", "line 1: unknown option bogus\n"},
        {"option readonly maybe\n", "line 1: expected on or off, got maybe\n"},
        {"key F13\n", "line 1: unknown key F13\n"},
        {"count \"a\" 1\n", "line 1: count takes a text and either no range or START END\n"},
        {"size 0 10\n", "line 1: bad number 0\n"},
        {"print extra\n", "line 1: wrong number of arguments for print\n"},
    };
    for (const auto& [script, reason] : table) {
        const ScriptResult result = RunScript(script);
        EXPECT_EQ(result.status, texteditor_script::kExitBadLine) << script;
        EXPECT_EQ(result.errors, reason) << script;
    }
}

TEST(DriverScripts, TextsAreQuotedBackTheWayTheyAreRead)
{
    // The bytes C3 A9 are one UTF-8 character, yet they're printed as two byte escapes, so the
    // printed text matches the script's own spelling.
    const ScriptResult result = RunScript("set \"a\\tb\\\"c\\\\\\xC3\\xA9\\x01\\r\\n\"\nprint\n");
    EXPECT_EQ(result.out, "text \"a\\tb\\\"c\\\\\\xC3\\xA9\\x01\\r\\n\"\nsel 0 0\n");
}

TEST(DriverScripts, UnreadableFilesAndUnwritablePicturesExitOne)
{
    std::ostringstream out;
    std::ostringstream errors;
    texteditor_script::Options options;
    EXPECT_EQ(texteditor_script::RunScriptFile("/nonexistent/script", options, out, errors),
              texteditor_script::kExitUnreadable);
    options.png = "/nonexistent/folder/grab.png";
    std::istringstream script("set \"x\"\n");
    EXPECT_EQ(texteditor_script::RunScript(script, options, out, errors), texteditor_script::kExitUnreadable);
    // TMPDIR must be set in the environment, because the path can't be built from the null that
    // getenv gives otherwise.
    options.png = std::filesystem::path(std::getenv("TMPDIR")) / "grab.png";
    std::istringstream again("set \"x\"\n");
    EXPECT_EQ(texteditor_script::RunScript(again, options, out, errors), texteditor_script::kExitOk);
    EXPECT_GT(std::filesystem::file_size(options.png), 0u);
}

}
}
