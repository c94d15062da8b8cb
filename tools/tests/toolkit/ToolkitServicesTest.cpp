// toolkit-services as a program: styles of the Vuld lexer (of empty files and NUL bytes too), refused addresses,
// exit statuses, and under Xvfb the clipboard (against xclip) and the monitors, each run ending well.
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <boost/process.hpp>

#include <cstdlib>
#include <fstream>

namespace {

using telemetry::testing::DumpOutcome;

const std::string kFixtures = PROFILER_FIXTURES "/toolkit";

DumpOutcome runServices(const std::vector<std::string>& arguments)
{
    return telemetry::testing::runProgram(TOOLKIT_SERVICES, arguments);
}

TEST(ToolkitServices, StylesGiveEachVuldClassOnASample)
{
    const DumpOutcome outcome = runServices({"styles", "106", kFixtures + "/sample.vuld", "mov tex m44", "va0 vc v0 fs0",
                                             "op", "vt0 ft1", "x y z w", "2d linear"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              // "// sample": a comment to the line's end.
              "1 1 1 1 1 1 1 1 1\n"
              // "mov vt0, va0": instruction, temporary register, operator, input register.
              "4 4 4 0 7 7 7 3 0 5 5 5\n"
              // "tex ft1, v0, fs0 <2d,linear,bogus>": texture parameters in angles, other words identifiers.
              "4 4 4 0 7 7 7 3 0 5 5 3 0 5 5 5 0 3 9 9 3 9 9 9 9 9 9 3 2 2 2 2 2 3\n"
              // "m44 op, vc[va0.x+4], vt0.xyzq": output register, swizzles, a signed offset, a letter of no list.
              "4 4 4 0 6 6 3 0 5 5 3 5 5 5 3 8 10 10 3 3 0 7 7 7 3 8 8 8 2\n"
              // "foo 12": words of no list.
              "2 2 2 0 2 2\n");
}

TEST(ToolkitServices, StylesTakeEmptyFilesAndNulBytesWhole)
{
    const std::string folder = std::getenv("TMPDIR");
    std::ofstream(folder + "/empty.vuld", std::ios::binary).flush();
    const DumpOutcome empty = runServices({"styles", "106", folder + "/empty.vuld"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
    std::ofstream(folder + "/nul.vuld", std::ios::binary) << std::string("mov\0x\nfoo", 9);
    const DumpOutcome nul = runServices({"styles", "106", folder + "/nul.vuld"});
    ASSERT_EQ(nul.status, 0) << nul.err;
    EXPECT_EQ(nul.out, "2 2 2 3 2\n2 2 2\n");
}

TEST(ToolkitServices, ExitStatusesSayWhatWentWrong)
{
    EXPECT_EQ(runServices({}).status, 1);
    EXPECT_EQ(runServices({"no-such-command"}).status, 1);
    EXPECT_EQ(runServices({"styles", "106", kFixtures + "/no-such.vuld"}).status, 1);
    EXPECT_EQ(runServices({"styles", "106", kFixtures}).status, 1);
    EXPECT_EQ(runServices({"monitor-for", "1", "2", "three", "4"}).status, 1);
    for (const char* address : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "http://", "mailto:",
                                "https://example.com/\n", "ftp://example.com/"})
        EXPECT_EQ(runServices({"open-url", address}).status, 4) << address;
}

// Runs the shell script under a fresh Xvfb, kept up between its clients (by default it resets when the
// last one leaves and refuses the next meanwhile); false when no X server can be started here.
bool runUnderXvfb(const std::string& script, DumpOutcome& outcome)
{
    namespace bp = boost::process;
    const boost::filesystem::path xvfbRun = bp::search_path("xvfb-run");
    if (xvfbRun.empty() || bp::search_path("xclip").empty() || bp::search_path("Xvfb").empty())
        return false;
    outcome = telemetry::testing::runProgram(xvfbRun.string(), {"-a", "-s", "-screen 0 1024x768x24 -noreset", "sh", "-c", script,
                                                                 "sh", TOOLKIT_SERVICES});
    return outcome.status != 127;
}

TEST(ToolkitServices, ClipboardAndMonitorsUnderXvfb)
{
    // The program serves what it put while it runs; xclip reads it, and the program reads what xclip serves.
    const std::string script = R"SH(
        P=$1
        "$P" clipboard-put text 'hello from the toolkit' --hold 30 &
        for i in $(seq 300); do xclip -o -selection clipboard >/dev/null 2>&1 && break; sleep 0.1; done
        echo "xclip: $(xclip -o -selection clipboard -t UTF8_STRING)"
        self=$("$P" clipboard-get text); echo "self: $self ($?)"
        kill $!; wait $!; echo "holder: $?"
        "$P" clipboard-put vintar-rows 'rows 1 2' --hold 30 &
        for i in $(seq 300); do xclip -o -selection clipboard -t application/x-vintar-rows >/dev/null 2>&1 && break; sleep 0.1; done
        echo "custom: $(xclip -o -selection clipboard -t application/x-vintar-rows)"
        kill $!; wait $!; echo "holder: $?"
        printf 'from xclip' | xclip -i -selection clipboard -t application/x-vintar-cells
        in=$("$P" clipboard-get vintar-cells); echo "in: $in ($?)"
        "$P" clipboard-get vintar-rows; echo "absent: $?"
        "$P" monitors; echo "monitors: $?"
        "$P" monitor-for 10 10 5 5; echo "monitor-for: $?"
    )SH";
    DumpOutcome outcome;
    if (!runUnderXvfb(script, outcome))
        GTEST_SKIP() << "no X server can be started here";
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Every run ends well, also the holders told to end (the sanitizers' findings would make it 1).
    EXPECT_EQ(outcome.out, "xclip: hello from the toolkit\nself: hello from the toolkit (0)\nholder: 0\n"
                           "custom: rows 1 2\nholder: 0\nin: from xclip (0)\nabsent: 3\n"
                           "1\n0 0 1024 768\nmonitors: 0\n0 0 1024 768\nmonitor-for: 0\n")
        << outcome.err;
}

}
