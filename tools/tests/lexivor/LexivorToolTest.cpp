// lexivor-tool as a program: texts looked up through dictionaries made by iconv and by the format's own tables,
// files merged into one dictionary, written and read back, the named characters against Python's table, and exit
// statuses.
#include "app/lexivor/tests/LexivorFiles.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <boost/process.hpp>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using telemetry::testing::DumpOutcome;
using telemetry::testing::readText;
using namespace lexivor_testing;

// Each test process has a temporary folder of its own, set before the tests start.
fs::path temporary() { return fs::temp_directory_path(); }

// The 1 lets setenv replace a value that is set already, so the character set doesn't depend on
// the machine that runs the tests. It changes the environment of the test process itself and stays
// in force for later runs.
DumpOutcome runTool(const std::vector<std::string>& arguments)
{
    // Dictionaries that are not UTF-16 are read in the locale's character set.
    setenv("LC_ALL", "C.UTF-8", 1);
    return telemetry::testing::runProgram(LEXIVOR_TOOL, arguments);
}

// Four lower-case digits for each UTF-16 unit with one space between them, the form in which the
// tool prints values: u"hi" gives "0068 0069". Empty text gives an empty string, and a character
// above U+FFFF appears as its two surrogates.
std::string hexUnits(std::u16string_view units)
{
    std::string text;
    // A space, four digits and the closing NUL; a char16_t never needs more than four digits, so
    // nothing is cut off.
    char unit[6];
    for (const char16_t c : units) {
        std::snprintf(unit, sizeof unit, text.empty() ? "%04x" : " %04x", static_cast<unsigned>(c));
        text += unit;
    }
    return text;
}

// Returns the path as a string, ready to be an argument of the tool. A second call with the same
// name replaces the file.
std::string write(const std::string& name, const std::string& bytes)
{
    const fs::path path = temporary() / name;
    // The stream is a temporary that is destroyed at the end of this statement, so the bytes are
    // in the file before a program is started to read it. Binary mode and the string's own length
    // keep CR LF pairs and embedded NUL bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// The UTF-8 text converted by iconv into the named encoding.
std::string convert(const std::string& name, const std::string& utf8, const std::string& encoding)
{
    // The input gets a name of its own, because iconv must not write its output over the file it
    // is still reading.
    const std::string source = write(name + ".utf8", utf8);
    const auto iconv = boost::process::search_path("iconv");
    const std::string target = (temporary() / name).string();
    const DumpOutcome converted = telemetry::testing::runProgram(
        iconv.string(), {"-f", "UTF-8", "-t", encoding, "-o", target, source});
    EXPECT_EQ(converted.status, 0) << converted.err;
    return target;
}

// The "--" divides dictionaries from texts, so a text may look like anything, even a file name.
// With no dictionaries the list is "lookup", "--" and the texts.
std::vector<std::string> lookupArguments(const std::vector<std::string>& dictionaries,
                                         const std::vector<std::string>& texts)
{
    std::vector<std::string> arguments{"lookup"};
    arguments.insert(arguments.end(), dictionaries.begin(), dictionaries.end());
    arguments.push_back("--");
    arguments.insert(arguments.end(), texts.begin(), texts.end());
    return arguments;
}

// Standard output holds one line of hexadecimal units for each text, in the order of the texts. A
// wrong status is recorded here without ending the test, and the caller still compares what was
// printed.
std::string lookup(const std::vector<std::string>& dictionaries, const std::vector<std::string>& texts)
{
    const DumpOutcome outcome = runTool(lookupArguments(dictionaries, texts));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.out;
}

// The output starts with a "valid" line and a "count" line, followed by an "entry" line per entry
// with the key's bytes and the value's units in hexadecimal.
std::string info(const std::vector<std::string>& dictionaries)
{
    std::vector<std::string> arguments{"info"};
    arguments.insert(arguments.end(), dictionaries.begin(), dictionaries.end());
    const DumpOutcome outcome = runTool(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.out;
}

// The text is given as the bytes of an argument, the expected result as UTF-16 units, because some
// texts here are deliberately not valid UTF-8.
struct Case {
    std::string text;
    std::u16string shown;
};

std::vector<std::string> textsOf(const std::vector<Case>& cases)
{
    std::vector<std::string> texts;
    for (const Case& c : cases)
        texts.push_back(c.text);
    return texts;
}

// Walks the cases in the same order as textsOf, so that line n of the expected output belongs to
// text n. An empty result still takes a line.
std::string shownOf(const std::vector<Case>& cases)
{
    std::string lines;
    for (const Case& c : cases)
        lines += hexUnits(c.shown) + "\n";
    return lines;
}

// One dictionary in UTF-8 with CR LF line ends; each form is made from it by iconv.
const std::string kDictionary =
    "\"$$$/tavrel/app/Save=Sichern\"\r\n"
    "$$$/plain=unquoted\r\n"
    "\"/bare=no prefix\"\r\n"
    "\"$$$/empty=\"\r\n"
    "\"$$$/noeq\"\r\n"
    "\"x\"=\"y\"\r\n"
    "\"$$$/esc=say \\\"hi\\\" a\\qb a\\\\b tab\\tend^\"\r\n"
    "\"$$$/caret=^Q^[^]^{^}^C^R^T^D^B^#^!^I^S^n^r^^^x\"\r\n"
    "\"$$$/named=#{eacute}#{U+00e9}#{u00E9}#{e9}|#{U+1F600}|#{Endl}|#{endl}|#{copy}|#{lt\"\r\n"
    "\"$$$/dup=first\"\r\n"
    "\"$$$/dup=second\"\r\n"
    "$$$/sep1=a\xE2\x80\xA8$$$/sep2=b\xE2\x80\xA9$$$/sep3=c\r\n"
    "$$$/nul1=a" + std::string(1, '\0') + "$$$/nul2=b\r\n" + std::string(1, '\0') + "$$$/lost=c\r\n";

// Its first line unquoted: in a file with a mark, the key begins with U+FEFF, kept as the byte FF.
const std::string kUnquotedFirst = "$$$/first=1\r\n";

// Some worked cases: "^^^x" becomes "^^x", since the first pair is an escaped caret and "^x" is no
// escape and stays. The four spellings of e9 all give U+00E9, while U+1F600, the unknown name Endl
// and the unclosed "#{lt" stay as written. A NUL inside a line divides nul1 from nul2, but one at
// the start of a line ends the reading, so lost keeps its default text. The line "x"="y" gives x
// an empty value, not y.
const std::vector<Case> kCases = {
    {"$$$/tavrel/app/Save=Save", u"Sichern"},
    {"($$$/tavrel/app/Save=Save)", u"Sichern"},
    {"(Save)", u"(Save)"},
    {"Plain text", u"Plain text"},
    {"$$$/tavrel/app/Save", u"$$$/tavrel/app/Save"},
    {"$$$/k=", u""},
    {"$x=1", u""},
    {"a=b", u"b"},
    {"$$$/plain=d", u"unquoted"},
    {"$$$/bare=d", u"no prefix"},
    {"$$$/empty=fallback", u""},
    {"$$$/noeq=d", u""},
    {"x=d", u""},
    {"$$$/esc=d", u"say \"hi\" a\\qb a\\b tab\tend^"},
    {"$$$/caret=d", u"\"\u201C\u201D\u2018\u2019\u00A9\u00AE\u2122\u00B0\u2022\u2318\u00AC\u2206\u2211\n\r^^x"},
    {"$$$/named=d", u"\u00E9\u00E9\u00E9\u00E9|#{U+1F600}|#{Endl}|\r\n|\u00A9|#{lt"},
    {"$$$/dup=d", u"second"},
    {"$$$/sep1=d", u"a"},
    {"$$$/sep2=d", u"b"},
    {"$$$/sep3=d", u"c"},
    {"$$$/nul1=d", u"a"},
    {"$$$/nul2=d", u"b"},
    {"$$$/lost=not read", u"not read"},
    {"$$$/first=not found", u"not found"},
    {"\xFF$$$/first=d", u"1"},
    // Default texts of keys no dictionary holds.
    {"$$$/none=Line^nNext", u"Line\nNext"},
    {"$$$/none=#{copy} 2012", u"\u00A9 2012"},
    {"$$$/none=a\\%b", u"a\\%b"},
    {"$$$/none=(\xCE\xBCs)", u"(\u03BCs)"},
    {"$$$/none=\xB5s", u"\u00B5s"},
};

TEST(LexivorTool, LooksTextsUpInUtf16DictionariesOfEitherByteOrder)
{
    // search_path gives an empty path for a program that isn't on the PATH; the test is then
    // skipped, not failed.
    if (boost::process::search_path("iconv").empty())
        GTEST_SKIP() << "no iconv";
    // U+FEFF in UTF-8. The names UTF-16LE and UTF-16BE make iconv write no mark by itself, so the
    // mark has to be part of the text it converts.
    const std::string mark = "\xEF\xBB\xBF";
    for (const std::string encoding : {"UTF-16LE", "UTF-16BE"}) {
        SCOPED_TRACE(encoding);
        const std::string main = convert("main." + encoding, mark + kDictionary, encoding);
        const std::string first = convert("first." + encoding, mark + kUnquotedFirst, encoding);
        // Both dictionaries are loaded in one run, because the cases draw on keys from each of
        // them.
        EXPECT_EQ(lookup({main, first}, textsOf(kCases)), shownOf(kCases));
    }
    // Without a mark UTF-16 is taken for bytes of the code page: its NUL bytes end lines, and the lines that are
    // left begin with a lone "$". Nothing is found.
    const std::string unmarked = convert("main.unmarked", kDictionary, "UTF-16LE");
    // Only the first line is compared, as its eight characters are "valid 0" and the line end; how
    // many entries were made of the stray bytes doesn't matter.
    EXPECT_EQ(info({unmarked}).substr(0, 8), "valid 0\n");
    // An invalid dictionary is no failure of the lookup: the status stays 0 and the default text
    // is shown.
    EXPECT_EQ(lookup({unmarked}, {"$$$/tavrel/app/Save=Save"}), hexUnits(u"Save") + "\n");
}

TEST(LexivorTool, CodePageDictionariesAreReadInTheLocalesCharacterSet)
{
    // U+2028 ends no line here: the whole line is one entry.
    const std::string utf8 = write("utf8.txt", "\xEF\xBB\xBF$$$/first=1\n\"$$$/mu=\xCE\xBCs\"\n"
                                               "$$$/sep1=a\xE2\x80\xA8$$$/sep2=b\n");
    // The mark stays in front of the first key and is kept as the single byte FF. A text that
    // begins with EF BB BF therefore gets its default "d", and only one that begins with FF finds
    // the "1".
    EXPECT_EQ(lookup({utf8}, {"\xEF\xBB\xBF$$$/first=d", "\xFF$$$/first=d", "$$$/mu=d", "$$$/sep1=d"}),
              hexUnits(u"d") + "\n" + hexUnits(u"1") + "\n" + hexUnits(u"\u03BCs") + "\n" +
                  hexUnits(u"a\u2028$$$/sep2=b") + "\n");

    // A byte that is no UTF-8 stops reading: the dictionary is not consulted, and the entries before it stay.
    const std::string broken = write("broken.txt", "\"$$$/a=translated\"\n\"$$$/b=\xFF\"\n\"$$$/c=late\"\n");
    EXPECT_EQ(lookup({broken}, {"$$$/a=A", "$$$/c=C"}), hexUnits(u"A") + "\n" + hexUnits(u"C") + "\n");
    // Keys are stored without their "$$$": 2f61 is "/a". The count shows that the entry read
    // before the bad byte is still there, although the lookup above no longer uses it.
    EXPECT_EQ(info({broken}), "valid 0\ncount 1\nentry 2f61 " + hexUnits(u"translated") + "\n");
}

// The entry before the bad line is kept and listed, yet lookups fall back to the default text,
// even for that entry's key.
TEST(LexivorTool, AKeyWithTwoDollarSignsInvalidatesTheDictionary)
{
    const std::string dictionary = write("twodollars.txt", utf16le(u"\"$$$/a=translated\"\r\n\"$$x=1\"\r\n"));
    EXPECT_EQ(lookup({dictionary}, {"$$$/a=default"}), hexUnits(u"default") + "\n");
    EXPECT_EQ(info({dictionary}), "valid 0\ncount 1\nentry 2f61 " + hexUnits(u"translated") + "\n");
}

TEST(LexivorTool, NamedCharactersAreTheHtml4LatinAndSpecialEntities)
{
    const auto python = boost::process::search_path("python3");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    // Prints one line for each entity, its name and its decimal code point, in the form the loop
    // below reads back with two extractions.
    const DumpOutcome table = telemetry::testing::runProgram(
        python.string(),
        {"-c", "import html.entities as h\nfor n, c in sorted(h.name2codepoint.items()): print(n, c)"});
    ASSERT_EQ(table.status, 0) << table.err;
    // The names outside U+00A0 to U+00FF that the tool must know as well. There are 32 of them;
    // any other name, such as alpha, has to come back as it was written.
    const std::set<std::string> special = {"quot",  "amp",    "lt",     "gt",     "OElig",  "oelig", "Scaron",
                                           "scaron", "Yuml",  "circ",   "tilde",  "ensp",   "emsp",  "thinsp",
                                           "zwnj",  "zwj",    "lrm",    "rlm",    "ndash",  "mdash", "lsquo",
                                           "rsquo", "sbquo",  "ldquo",  "rdquo",  "bdquo",  "dagger", "Dagger",
                                           "permil", "lsaquo", "rsaquo", "euro"};
    std::vector<Case> cases;
    std::istringstream lines(table.out);
    std::string name;
    unsigned codePoint;
    size_t named = 0;
    while (lines >> name >> codePoint) {
        const bool inTable = (codePoint >= 0xA0 && codePoint <= 0xFF) || special.count(name);
        named += inTable;
        // Entity names are plain ASCII, so widening them byte by byte gives the right UTF-16.
        const std::u16string written = u"#{" + std::u16string(name.begin(), name.end()) + u"}";
        // No dictionary is loaded, so each default text is expanded by itself. A single char16_t
        // is enough for the result, since no code point in this table lies above U+FFFF.
        cases.push_back({"$$$/n=#{" + name + "}", inTable ? std::u16string(1, char16_t(codePoint)) : written});
    }
    // The 96 names from U+00A0 to U+00FF and the 32 special ones make 128. Without this count an
    // empty or changed table could leave the comparison below with little to compare.
    EXPECT_EQ(named, 128u);
    // These three names are not in Python's table and are added by hand.
    cases.push_back({"$$$/n=#{tab}#{cr}#{lf}", u"\t\r\n"});
    EXPECT_EQ(lookup({}, textsOf(cases)), shownOf(cases));
}

// Keys of 16, 5 and 10 bytes: the 5-byte key is hashed over every byte, the 10-byte one over every second.
const std::vector<Entry> kEntries = {
    {"/tavrel/app/Save", u"Sichern"},
    {"/a/b/", u"five"},
    {"/tavrel/ab", u"ten"},
    {"/empty", u""},
    {"/multi", u"Zeile\r\nzwei \"q\" \u00E9\U0001F600"},
};
// The same entries as lines of text. Line ends and quotes inside a value are written as escapes,
// since a raw line end would close the line and a raw quote the quoted string.
const std::u16string kEntriesText =
    u"\"/tavrel/app/Save=Sichern\"\r\n\"/a/b/=five\"\r\n\"/tavrel/ab=ten\"\r\n\"/empty=\"\r\n"
    u"\"/multi=Zeile\\r\\nzwei \\\"q\\\" \u00E9\U0001F600\"\r\n";
// One text per entry, in the order of the entries, and one whose key is missing. The default "d"
// tells an entry with an empty value, which prints an empty line, from a key that isn't found.
const std::vector<std::string> kEntryTexts = {"$$$/tavrel/app/Save=d", "$$$/a/b/=d", "$$$/tavrel/ab=d",
                                              "$$$/empty=d",           "$$$/multi=d", "$$$/missing=d"};

// The text form is checked against literal values first and then serves as the expected output for
// each binary form, so that a mistake common to all the forms can't pass unseen.
TEST(LexivorTool, BinaryDictionariesAnswerAsTheirTextTwin)
{
    // Fixed numbers hold the test's own hash in place, one for each of the two ways of stepping
    // through a key. ASSERT ends the test here if they differ.
    ASSERT_EQ(formatHash("/a/b/"), 807u);
    ASSERT_EQ(formatHash("/tavrel/ab"), 357u);
    const std::string twin = lookup({write("twin.txt", utf16le(kEntriesText))}, kEntryTexts);
    EXPECT_EQ(twin, hexUnits(u"Sichern") + "\n" + hexUnits(u"five") + "\n" + hexUnits(u"ten") + "\n\n" +
                        hexUnits(u"Zeile\r\nzwei \"q\" \u00E9\U0001F600") + "\n" + hexUnits(u"d") + "\n");
    // Two kinds of version 1 and four variants of version 2, made from the same entries; in the
    // version 2 options the first value is the flag and the second chooses big-endian order.
    const struct {
        const char* name;
        std::string bytes;
    } forms[] = {
        {"v1kind5", version1Kind5(kEntries)},
        {"v1kind0", version1Kind0(kEntries)},
        {"v2flag0", version2(kEntries, {0, false})},
        {"v2flag1le", version2(kEntries, {1, false})},
        {"v2flag1be", version2(kEntries, {1, true})},
        {"v2flag7be", version2(kEntries, {7, true})},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const std::string path = write(std::string(form.name) + ".dat", form.bytes);
        EXPECT_EQ(lookup({path}, kEntryTexts), twin);
        // The "valid" and "count" lines are eight characters each with their line ends, so 16
        // characters cover both and leave the entries out.
        EXPECT_EQ(info({path}).substr(0, 16), "valid 1\ncount 5\n");
    }

    // A dictionary without any records is valid and has a count of 0; it isn't treated as a
    // damaged file.
    const std::string noRecords = write("v1norecords.dat", header(1, 0) + Bytes().u16(1).u16(0).u32(0).text);
    EXPECT_EQ(info({noRecords}), "valid 1\ncount 0\n");
}

TEST(LexivorTool, SecondFilesWithBaseZeroMergeAndOthersMustContinueTheTable)
{
    // The second file shortens the value of /k1, lengthens that of /k2 and adds /k3, while /k4 is
    // in the first file alone. Merging thus has to replace a value by a shorter and by a longer
    // one without harming its neighbours.
    const std::vector<Entry> first = {{"/k1", u"a long first value"}, {"/k2", u"s"}, {"/k4", u"four"}};
    const std::vector<Entry> second = {{"/k1", u"short"}, {"/k2", u"a much longer value"}, {"/k3", u"new"}};
    const std::vector<std::string> texts = {"$$$/k1=d", "$$$/k2=d", "$$$/k3=d", "$$$/k4=d"};
    const std::string expected = hexUnits(u"short") + "\n" + hexUnits(u"a much longer value") + "\n" +
                                 hexUnits(u"new") + "\n" + hexUnits(u"four") + "\n";
    const std::string firstBinary = write("first.dat", version2(first));
    const std::string secondBinary = write("second.dat", version2(second));
    EXPECT_EQ(lookup({firstBinary, secondBinary}, texts), expected);
    // The same merge from text files must give the same answers as from binary ones.
    EXPECT_EQ(lookup({write("first.txt", utf16le(u"\"/k1=a long first value\"\n\"/k2=s\"\n\"/k4=four\"\n")),
                      write("second.txt", utf16le(u"\"/k1=short\"\n\"/k2=a much longer value\"\n\"/k3=new\"\n"))},
                     texts),
              expected);
    // The merged keys keep their places; the new one follows the first file's entries.
    EXPECT_EQ(info({firstBinary, secondBinary}),
              "valid 1\ncount 4\nentry 2f6b31 " + hexUnits(u"short") + "\nentry 2f6b32 " +
                  hexUnits(u"a much longer value") + "\nentry 2f6b34 " + hexUnits(u"four") + "\nentry 2f6b33 " +
                  hexUnits(u"new") + "\n");

    // A segment that says it starts at entry 7 does not fit a table of three: it is left out.
    const std::string seventh = write("seventh.dat", version2({{"/k5", u"five"}}, {7, false, 7}));
    EXPECT_EQ(lookup({firstBinary, seventh}, {"$$$/k5=none", "$$$/k4=d"}),
              hexUnits(u"none") + "\n" + hexUnits(u"four") + "\n");
    // The count is still the three of the first file, and the dictionary stays valid although a
    // segment was left out.
    EXPECT_EQ(info({firstBinary, seventh}).substr(0, 16), "valid 1\ncount 3\n");
    // One that starts where the table ends is added as it is.
    const std::string third = write("third.dat", version2({{"/k5", u"five"}}, {7, false, 3}));
    EXPECT_EQ(lookup({firstBinary, third}, {"$$$/k5=none"}), hexUnits(u"five") + "\n");
}

// The key /both is in each of the two files, and whichever file is named last decides its value,
// whatever kind of file it is.
TEST(LexivorTool, TextAfterBinaryAndBinaryAfterTextKeepEveryEntry)
{
    const std::string text = write("mixed.txt", utf16le(u"\"/t1=text one\"\n\"/both=from text\"\n"));
    const std::string binary = write("mixed.dat", version2({{"/b1", u"binary one"}, {"/both", u"from binary"}}));
    const std::vector<std::string> texts = {"$$$/t1=d", "$$$/b1=d", "$$$/both=d"};
    EXPECT_EQ(lookup({text, binary}, texts),
              hexUnits(u"text one") + "\n" + hexUnits(u"binary one") + "\n" + hexUnits(u"from binary") + "\n");
    EXPECT_EQ(lookup({binary, text}, texts),
              hexUnits(u"text one") + "\n" + hexUnits(u"binary one") + "\n" + hexUnits(u"from text") + "\n");
    // A version 1 file after a version 2 file follows the same rule: /v1 is added and /b1 gets the
    // new value.
    const std::string version1 = write("mixed1.dat", version1Kind5({{"/v1", u"version one"}, {"/b1", u"replaced"}}));
    EXPECT_EQ(lookup({binary, version1}, {"$$$/v1=d", "$$$/b1=d"}),
              hexUnits(u"version one") + "\n" + hexUnits(u"replaced") + "\n");
}

// For comparisons in which the order of entries may differ. Repeated lines are kept, so a lost or
// doubled entry still shows.
std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Returns the outcome without expecting success, because one test needs the write to be refused.
DumpOutcome writeDictionary(const std::vector<std::string>& inputs, const std::vector<std::string>& options)
{
    std::vector<std::string> arguments{"write"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    arguments.insert(arguments.end(), options.begin(), options.end());
    return runTool(arguments);
}

TEST(LexivorTool, WrittenDictionariesReadBackTheSame)
{
    // Values whose written form must not be taken for escapes, line ends or the end of the input.
    const std::string tricky = write(
        "tricky.txt", utf16le(u"$$$/bs=ends in a backslash\\\\\n\"$$$/caret=^^n and ^^\"\n\"$$$/hash=#{23}{amp}\"\n"
                              u"\"$$$/ls=a#{2028}b#{2029}c\"\n\"$$$/nul=a#{0}b\"\n\"$$$/q=\\\"x\\\"\\ny\\r\"\n"
                              u"\"$$$/plain=Sichern\"\n\"$$$/empty=\"\n"));
    const std::string dollar = write("dollar.dat", version2({{"$x", u"dollar"}, {"/y", u"why"}}));
    const std::string inputInfo = info({tricky, dollar});
    // The key "$x" is 2478 in hexadecimal. If the input didn't hold it, the comparisons below
    // would say nothing about a key that starts with a dollar sign.
    ASSERT_NE(inputInfo.find("entry 2478 "), std::string::npos);

    const std::string text = (temporary() / "out.txt").string();
    ASSERT_EQ(writeDictionary({tricky}, {"--text", text}).status, 0);
    // Lines are sorted before comparing, so the text form is held to the same entries but not to
    // their order.
    EXPECT_EQ(sortedLines(info({text})), sortedLines(info({tricky})));
    ASSERT_EQ(writeDictionary({tricky, dollar}, {"--text", text}).status, 0);
    EXPECT_EQ(sortedLines(info({text})), sortedLines(inputInfo));

    // Once in the default byte order and once in big-endian order; both must read back alike.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--binary"}, {"--binary", "--big-endian"}}) {
        const std::string binary = (temporary() / "out.dat").string();
        std::vector<std::string> arguments = options;
        // The file name has to follow "--binary" directly: "--binary", "--big-endian" becomes
        // "--binary", the path, "--big-endian".
        arguments.insert(arguments.begin() + 1, binary);
        ASSERT_EQ(writeDictionary({tricky, dollar}, arguments).status, 0);
        // Compared without sorting: the binary form must keep the order of the entries too.
        EXPECT_EQ(info({binary}), inputInfo);
        // Writes fewer entries over the file just made, so anything left from the longer one would
        // show in the comparison.
        ASSERT_EQ(writeDictionary({tricky}, arguments).status, 0);
        EXPECT_EQ(info({binary}), info({tricky}));
    }

    // Values only: the same values in the same order, without keys.
    const std::string values = (temporary() / "values.dat").string();
    ASSERT_EQ(writeDictionary({tricky, dollar}, {"--binary", values, "--values-only"}).status, 0);
    std::string withoutKeys;
    std::istringstream lines(inputInfo);
    // The key starts at position 6, after "entry ", and the next space ends it: "entry 2478 0064"
    // becomes "entry  0064", with nothing between the two spaces. An entry line must have that
    // second space even when its value is empty; otherwise find gives npos and substr throws.
    for (std::string line; std::getline(lines, line);)
        withoutKeys += line.rfind("entry ", 0) == 0 ? "entry " + line.substr(line.find(' ', 6)) + "\n" : line + "\n";
    EXPECT_EQ(info({values}), withoutKeys);
}

// In a line of text an equals sign ends the key, so "a=b" could not be read back as the same key.
TEST(LexivorTool, KeysThatNoLineCanHoldAreNotWrittenAsText)
{
    const std::string equals = write("equals.dat", version2({{"a=b", u"x"}}));
    const std::string out = (temporary() / "refused.txt").string();
    const DumpOutcome refused = writeDictionary({equals}, {"--text", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("was not written"), std::string::npos);
    // A refused write must leave no file behind. This has to be checked before the next line,
    // which writes a file to the same path.
    EXPECT_FALSE(fs::exists(out));
    // The same key is no obstacle to the binary form, so the refusal concerns the text form and
    // not the dictionary.
    EXPECT_EQ(writeDictionary({equals}, {"--binary", out}).status, 0);
}

// Status 2 is for arguments that make no valid command, 1 for a file or folder that can't be read
// or written, and 0 for success.
TEST(LexivorTool, ExitStatusesSayWhatWentWrong)
{
    const std::string dictionary = write("status.txt", utf16le(u"\"/a=b\"\n"));
    const std::string missing = (temporary() / "missing.txt").string();
    // Some less obvious rows: a lookup without "--" is a usage error, but "--" with no texts after
    // it is fine; "--big-endian" doesn't go with "--text"; and a folder given as a dictionary
    // counts as unreadable, just like a missing file.
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{}, 2},
        {{"translate"}, 2},
        {{"lookup", dictionary}, 2},
        {{"info"}, 2},
        {{"write", dictionary}, 2},
        {{"write", "--text", "out.txt"}, 2},
        {{"write", dictionary, "--text", "out.txt", "--big-endian"}, 2},
        {{"write", dictionary, "--binary", "out.dat", "--base", "seven"}, 2},
        {{"write", dictionary, "--binary", "a.dat", "--text", "b.txt"}, 2},
        {{"lookup", missing, "--", "$$$/a=x"}, 1},
        {{"lookup", temporary().string(), "--", "$$$/a=x"}, 1},
        {{"info", dictionary, missing}, 1},
        {{"write", dictionary, "--text", (temporary() / "no/such/folder.txt").string()}, 1},
        {{"lookup", "--"}, 0},
        {{"write", dictionary, "--binary", (temporary() / "based.dat").string(), "--base", "7"}, 0},
    };
    for (const auto& c : cases) {
        const DumpOutcome outcome = runTool(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        // Standard error must be empty on success and must hold some message on failure, whichever
        // failure it is.
        EXPECT_EQ(outcome.err.empty(), c.status == 0) << outcome.err;
    }
    // Without dictionaries a text with a key shows its default, and an empty text shows as an
    // empty line, hence the two line ends.
    EXPECT_EQ(lookup({}, {"$$$/a=x", ""}), hexUnits(u"x") + "\n\n");
}

}
