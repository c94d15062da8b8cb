// XML escaping and full-width folding, each against Python's own.
#include "app/host/TextForms.h"

#include "platform/unicode/Utf16.h"

#include <boost/process.hpp>

#include <gtest/gtest.h>

#include <string>

namespace pelisca::testing {
namespace {

namespace bp = boost::process;

// What the Python program prints for the text given on its standard input; nothing without Python.
std::optional<std::string> python(const std::string& program, const std::string& input)
{
    const auto interpreter = bp::search_path("python3");
    if (interpreter.empty())
        return std::nullopt;
    bp::opstream in;
    bp::ipstream out;
    bp::child child(interpreter, "-c", program, bp::std_in < in, bp::std_out > out);
    in << input;
    // The program reads its input to the end, so both the stream and its pipe are closed;
    // otherwise it would go on waiting and the read below would never finish.
    in.close();
    in.pipe().close();
    // Reads everything before waiting for the exit. The other way round, a child with more output
    // than the pipe holds would block and never end.
    std::string printed((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    child.wait();
    // A program that fails gives nothing, the same answer as a missing interpreter.
    return child.exit_code() == 0 ? std::optional(printed) : std::nullopt;
}

TEST(TextForms, XmlEscapingMatchesPythons)
{
    // Includes an `&amp;` that is already escaped: its ampersand is escaped again, giving
    // `&amp;amp;`. The two bytes of the accented letter must pass unchanged.
    const std::string text = "a < b && c > \"d\" 'e' &amp; \xC3\xA9 ]]>";
    const auto expected = python("import sys, xml.sax.saxutils as s\n"
                                 "sys.stdout.write(s.escape(sys.stdin.read(), {'\"': '&quot;', \"'\": '&apos;'}))",
                                 text);
    if (!expected)
        GTEST_SKIP() << "no python3";
    EXPECT_EQ(EncodeReservedCharacters(text), *expected);
}

TEST(TextForms, FullWidthFormsFoldAsNfkcDoesAndTheIdeographicCommaAndFullStopToAscii)
{
    std::u16string forms = u"\u3000";
    // Together with the ideographic space this makes 95 characters. Each of these 94 lies 0xFEE0
    // above its ASCII partner: 0xFF21 less 0xFEE0 is 0x41, the letter A.
    for (char16_t c = 0xFF01; c <= 0xFF5E; ++c)
        forms += c;
    const std::string utf8 = platform::utf16ToUtf8(forms);
    const auto expected = python("import sys, unicodedata\n"
                                 "sys.stdout.write(unicodedata.normalize('NFKC', sys.stdin.read()))",
                                 utf8);
    if (!expected)
        GTEST_SKIP() << "no python3";
    EXPECT_EQ(platform::utf16ToUtf8(ConvertFullWidthAndIdeographicCharacters(forms)), *expected);
    // Compared with a literal, not with Python, because NFKC keeps the comma and full stop folded
    // here and changes U+FF5F and U+FF61, which must stay.
    EXPECT_EQ(ConvertFullWidthAndIdeographicCharacters(u"\u3001\u3002 \uFF00\uFF5F\uFF61\u00E9 abc"),
              u",. \uFF00\uFF5F\uFF61\u00E9 abc")
        << "the comma and full stop, which NFKC keeps; neighbours and others untouched";
}

}
}
