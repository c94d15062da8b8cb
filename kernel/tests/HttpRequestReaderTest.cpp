// The debugger's HTTP requests collected from bytes as they arrive, in any pieces, and what is refused.
#include "kernel/source/debugger/HttpRequestReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kernel::debugger::HttpRequestReader;
using Progress = HttpRequestReader::Progress;

// The progress after the text arrives at once, and after it arrives a byte at a time.
std::pair<Progress, Progress> read(const std::string& text)
{
    // Limits of 64 header bytes and 8 body bytes, small enough for short cases to exceed them.
    HttpRequestReader whole(64, 8);
    HttpRequestReader bytewise(64, 8);
    Progress last = Progress::header;
    // The loop goes on after a final result, so a verdict must hold while further bytes arrive,
    // such as the EXTRA behind a complete body.
    for (char c : text)
        last = bytewise.take(&c, 1);
    return {whole.take(text.data(), text.size()), last};
}

TEST(HttpRequestReader, CollectsRequestsInAnyPiecesAndRefusesWhatItDoesNotTake)
{
    // Sizes against the limits of 64 and 8: the first X-Long header takes 16 + 48 + 4 = 68 bytes;
    // the second has 74 and no end, and is refused without waiting for one. A Content-Length of 9
    // is refused before a body byte arrives. A repeated length passes when both values agree.
    const struct {
        const char* text;
        Progress progress;
    } cases[] = {
        {"GET /stack HTTP/1.1\r\nHost: h\r\n", Progress::header},
        {"GET /stack HTTP/1.1\r\nHost: h\r\n\r\n", Progress::complete},
        {"GET /stack HTTP/1.0\n\n", Progress::complete},
        {"POST /stack HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", Progress::body},
        {"POST /stack HTTP/1.1\r\ncontent-length: 5\r\n\r\nabcdeEXTRA", Progress::complete},
        {"POST /stack HTTP/1.1\r\nContent-Length: 9\r\n\r\n", Progress::bodyTooLarge},
        {"POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", Progress::malformed},
        {"POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab", Progress::complete},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", Progress::malformed},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", Progress::malformed},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", Progress::malformed},
        {"GET / HTTP/2.0\r\n\r\n", Progress::malformed},
        {"GET /a b HTTP/1.1\r\n\r\n", Progress::malformed},
        {"GET / HTTP/1.1\r\n folded: line\r\n\r\n", Progress::malformed},
        {"GET / HTTP/1.1\r\nno colon\r\n\r\n", Progress::malformed},
        {"GET / HTTP/1.1\r\nX-Long: 0123456789012345678901234567890123456789\r\n\r\n", Progress::headerTooLarge},
        {"GET / HTTP/1.1\r\nX-Long: 01234567890123456789012345678901234567890123456789", Progress::headerTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto [once, bytewise] = read(c.text);
        EXPECT_EQ(once, c.progress);
        EXPECT_EQ(bytewise, c.progress);
    }
}

TEST(HttpRequestReader, KeepsTheLineTheFieldsAndTheBody)
{
    // The header below has 91 bytes, too many for the limit of 64 used above.
    HttpRequestReader reader(256, 8);
    const std::string header =
        "POST /runLua?x=1 HTTP/1.1\r\nhost:  127.0.0.1:9 \r\nExpect: 100-Continue\r\nContent-Length: 3\r\n\r\n";
    ASSERT_EQ(reader.take(header.data(), header.size()), Progress::body);
    // True while the announced body is awaited, and false below once its 3 bytes have come.
    EXPECT_TRUE(reader.expectsContinue());
    EXPECT_EQ(reader.request().method, "POST");
    EXPECT_EQ(reader.request().target, "/runLua?x=1");
    // Names match whatever their case, and an absent field gives null, so the pointer is asserted
    // before the next line reads through it. The value loses the spaces around it.
    ASSERT_NE(reader.request().field("HOST"), nullptr);
    EXPECT_EQ(*reader.request().field("HOST"), "127.0.0.1:9");
    EXPECT_EQ(reader.request().field("Origin"), nullptr);
    EXPECT_EQ(reader.take("s=1", 3), Progress::complete);
    EXPECT_FALSE(reader.expectsContinue());
    EXPECT_EQ(reader.request().body, "s=1");
}

}
