// What probes of the program leave behind: the coverage report beside kernel-lua's, a picture of the main window
// under an X server, and the printed layout beside toolkit-workspace's print of the same layout.
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using telemetry::testing::DumpOutcome;
using telemetry::testing::readText;

// The macro must expand to a string literal, since it is joined to "/root" by literal
// concatenation. kProbes is built from this string, so it has to stay defined first.
const std::string kRoot = PROFILER_FIXTURES "/root";
const std::string kProbes = kRoot + "/probes";

// The command in the probes' folder, with the fixtures' test root.
DumpOutcome RunInProbes(std::vector<std::string> command)
{
    ::setenv("PELISCA_TEST_ROOT", kRoot.c_str(), 1);
    ::setenv("PELISCA_PORT", "0", 1);
    // sh takes the word after its -c script as $0 and the rest as "$@", so the folder and the
    // command reach it as arguments and need no quoting. The cd lets a bare name such as
    // covered.lua resolve there, and exec replaces the shell, so the status is the command's own.
    command.insert(command.begin(), {"-c", "cd \"$0\" && exec \"$@\"", kProbes});
    return telemetry::testing::runProgram("/bin/sh", command);
}

DumpOutcome Probe(const std::string& script, std::vector<std::string> options = {})
{
    // Options go behind the suite's name, as in "--testsuite covered.lua --luacoverage".
    std::vector<std::string> command = {PELISCA, "--testtype", "probe", "--testsuite", script};
    command.insert(command.end(), options.begin(), options.end());
    return RunInProbes(command);
}

// The report's lines of one source.
std::string LinesOf(const std::string& report, const std::string& source)
{
    std::istringstream in(report);
    std::string kept;
    // The tab ends the name in the prefix: "@covered.lua" keeps "@covered.lua\t3\t1" but not a
    // line of "@covered.lua2". Kept lines stay in the report's order, so two results can be
    // compared as text.
    for (std::string line; std::getline(in, line);)
        if (line.rfind(source + "\t", 0) == 0)
            kept += line + "\n";
    return kept;
}

TEST(ProgramProbe, CoverageOfBothBranchesAsKernelLuaCountsIt)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path program = fs::temp_directory_path() / "program.tsv";
    const fs::path kernel = fs::temp_directory_path() / "kernel.tsv";
    ::setenv("PELISCA_COVERAGE", program.c_str(), 1);
    const DumpOutcome run = Probe("covered.lua", {"--luacoverage"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The program takes its report's path from PELISCA_COVERAGE, kernel-lua from its --coverage
    // argument; both run the same script in the same folder.
    const DumpOutcome reference = RunInProbes({KERNEL_LUA, "--coverage", kernel.string(), "covered.lua"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string lines = LinesOf(readText(program), "@covered.lua");
    EXPECT_NE(lines.find("@covered.lua\t3\t1\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("@covered.lua\t5\t1\n"), std::string::npos) << lines;
    // The search stops at the tab after 10, so an entry for 10 fails whatever its last field,
    // while one for 100 would not match.
    EXPECT_EQ(lines.find("@covered.lua\t10\t"), std::string::npos) << lines;
    // Order and numbers must agree as well. The searches for 3 and 5 above keep two empty results
    // from passing as equal.
    EXPECT_EQ(lines, LinesOf(readText(kernel), "@covered.lua"));
}

TEST(ProgramProbe, LayoutPrintedAsToolkitWorkspacePrintsIt)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path layout = fs::temp_directory_path() / "layout.json";
    ::setenv("PROBE_LAYOUT", layout.c_str(), 1);
    const DumpOutcome run = Probe("layout.lua");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const fs::path script = fs::temp_directory_path() / "print.workspace";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before toolkit-workspace opens it. Its load line names the file given to the probe in
    // PROBE_LAYOUT, so the probe has to run first.
    std::ofstream(script) << "window 1024 768\ntype harnessLayout\nload " << layout.string() << "\nresize 1024 768\nprint\n";
    const DumpOutcome printed = telemetry::testing::runProgram(TOOLKIT_WORKSPACE, {script.string()});
    ASSERT_EQ(printed.status, 0) << printed.err;
    std::string layoutLines;
    std::istringstream in(printed.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("static ", 0) == 0 || line.rfind("split ", 0) == 0 || line.rfind("frame ", 0) == 0 ||
            line.rfind("hidden ", 0) == 0 || line.rfind("proxy ", 0) == 0)
            layoutLines += line + "\n";
    // An empty string is found in any output, so this check keeps the next one from passing when
    // no line was kept.
    EXPECT_NE(layoutLines.find("harnessLayout"), std::string::npos) << printed.out;
    // The kept lines must stand in the probe's output as one unbroken block, in the same order.
    EXPECT_NE(run.out.find(layoutLines), std::string::npos) << "program:\n" << run.out << "toolkit-workspace:\n"
                                                             << layoutLines;
}

TEST(ProgramProbe, GrabGivesThePanelsColoursUnderAnXServer)
{
    const fs::path picture = fs::temp_directory_path() / "colours.png";
    ::setenv("PROBE_PICTURE", picture.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    // Probe() would put PELISCA first, but here the X server's wrapper has to come before it.
    // QT_QPA_PLATFORM is cleared because the other tests set it to offscreen in this same process.
    const DumpOutcome run = RunInProbes({WITH_XVFB, PELISCA, "--testtype", "probe", "--testsuite", "colours.lua"});
    // Status 77 means skip, so it is tested before the assertion that wants 0.
    if (run.status == 77)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("grabbed\ttrue\n"), std::string::npos) << run.out;
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull());
    long red = 0, blue = 0;
    double redX = 0, blueX = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte: opaque red 0xffff0000 becomes 0xff0000. Only exact
            // matches count, so blended edge pixels are left out.
            const QRgb pixel = image.pixel(x, y) & 0xffffff;
            if (pixel == 0xff0000) {
                ++red;
                redX += x;
            } else if (pixel == 0x0000ff) {
                ++blue;
                blueX += x;
            }
        }
    }
    EXPECT_GT(red, 100 * 100);
    EXPECT_GT(blue, 100 * 100);
    // Compares the mean x of each colour: red pixels at x 10 and 20 give 30 / 2 = 15. A failed
    // EXPECT above does not stop the test, so the divisor is kept at 1 or more.
    EXPECT_LT(redX / std::max(red, 1L), blueX / std::max(blue, 1L)) << "red on the left";
}

}
