// The dump of browser capture and trace files as telemetry-dump writes it: the loader chosen by suffix, runs in order.
#include "telemetry/capture/browser/BrowserFileDump.h"
#include "telemetry/capture/browser/tests/support/BrowserFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace telemetry::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives the dump at two levels: the choice of a loader from a file name alone, and the whole dump
// of a file written through the fixture or taken from the stored captures. dumpBrowserFile writes
// the text to the stream it is given and tells success by its return value, so each test checks
// both. The tests pin how runs are separated when there are several and what remains of the output
// on failure.
class BrowserFileDump : public BrowserFixture {};

TEST(BrowserFileKind, SuffixesAreComparedCaseSensitivelyAtTheEnd)
{
    EXPECT_EQ(browserFileKind("/a/b.rdp"), BrowserFileKind::rdpCapture);
    EXPECT_EQ(browserFileKind("b.trace"), BrowserFileKind::traceFile);
    EXPECT_EQ(browserFileKind("b.RDP"), BrowserFileKind::none);
    // Only the last suffix counts, and its dot belongs to it: the next case, "rdp" alone, names no
    // capture either.
    EXPECT_EQ(browserFileKind("b.rdp.kvl"), BrowserFileKind::none);
    EXPECT_EQ(browserFileKind("rdp"), BrowserFileKind::none);
}

TEST_F(BrowserFileDump, TraceWithSeveralRunsDumpsEachUnderItsHeaderInRunOrder)
{
    // The thread of pid 9 comes first in the file and is expected first, so the dump does not sort
    // by pid. It has no thread_name event, hence its empty label.
    const std::filesystem::path trace = writeFile("two.trace", R"({"traceEvents":[
        {"pid":9,"tid":1,"ts":1,"ph":"B","name":"First"},
        {"pid":2,"tid":5,"ts":1,"ph":"M","name":"thread_name","args":{"name":"Worker"}},
        {"pid":2,"tid":5,"ts":2,"ph":"B","name":"Second"}]})");
    std::ostringstream out;
    EXPECT_EQ(dumpBrowserFile(BrowserFileKind::traceFile, trace.string(), out), 0);
    const std::string text = out.str();
    std::vector<std::string> headers;
    // The run number is matched but not captured, so the check does not depend on which slots the
    // runs got.
    const std::regex header("=== run [0-9]+: ([^\n]*) ===\n");
    for (std::sregex_iterator it(text.begin(), text.end(), header), end; it != end; ++it)
        headers.push_back((*it)[1]);
    EXPECT_THAT(headers, ElementsAre("", "2:Worker"));
    EXPECT_LT(text.find("First"), text.find("Second"));
}

TEST_F(BrowserFileDump, SingleCaptureRunHasNoHeaderAndBrokenFilesFail)
{
    std::ostringstream out;
    EXPECT_EQ(dumpBrowserFile(BrowserFileKind::rdpCapture, std::string(PROFILER_FIXTURES) + "/old-protocol.rdp", out), 0);
    // rfind with position 0 is a prefix test: nothing, not even a run header, may precede this
    // line.
    EXPECT_EQ(out.str().rfind("----- Segment start times ------\n", 0), 0u);
    EXPECT_THAT(out.str(), HasSubstr("{n=\".rend.Layout\",t=20000,ty=\"SP\",dur=5000}"));

    ::testing::internal::CaptureStderr();
    std::ostringstream broken;
    // One stray byte after a valid header makes the capture unreadable. The failure comes back as
    // 2 with its message on standard error, and the output stream stays empty.
    EXPECT_EQ(dumpBrowserFile(BrowserFileKind::rdpCapture, writeFile("broken.rdp", std::string(rdpHeader) + "\x0b").string(), broken),
              2);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("unparsableTelemetryData: "));
    EXPECT_EQ(broken.str(), "");
}

}
}
