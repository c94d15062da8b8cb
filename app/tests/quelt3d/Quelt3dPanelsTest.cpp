// The 3D panels in the program under a private X server: probe scripts of tavrelTests/quelt3d over captures of the
// capture writer, their printed rows beside telemetry-dump's command texts and their grabs beside quelt3d-replay's.
#include "telemetry/threed/tests/support/EngineRuns.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quelt3d::commands;
using telemetry::testing::CaptureWriter;
using telemetry::testing::DumpOutcome;
using telemetry::testing::runProgram;

std::string temporary(const std::string& name) { return (fs::temp_directory_path() / name).string(); }

// The quad scene's setup (frame 1), frames 2 to 4 of a clear, a draw of the quad and a present, then frame 5 with
// a second program (its fragment program swizzled) and three draws, the last with it, other calls between them, and frame 6 with a draw after a program of none, which fails. Each frame
// is marked as a runtime marks it, so that the run and the replay count the same frames. The runtime reports the
// settings of 3D recording with detailed metrics, so that the panels have no recording problems to tell.
CaptureWriter panelScene()
{
    CaptureWriter capture = telemetry::testing::quadScene(0);
    capture.text(".tlm.category.enable", "3D").text(".tlm.detailedMetrics.start", "on");
    for (int frame = 0; frame < 3; ++frame) {
        const std::array<float, 4> colour = telemetry::testing::clearColour(frame);
        capture.markedFrame();
        capture.call<Cmd_Context3D_clear>([&](Cmd_Context3D_clear& c) {
            c.red = colour[0], c.green = colour[1], c.blue = colour[2], c.alpha = colour[3], c.depth = 1, c.mask = 7;
        });
        capture.call<Cmd_Context3D_drawTriangles>([](Cmd_Context3D_drawTriangles& c) {
            c.indexBufferId = 1, c.numTriangles = 2;
        });
        capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    }
    capture.markedFrame();
    capture.call<Cmd_Context3D_clear>([](Cmd_Context3D_clear& c) { c.blue = 1, c.alpha = 1, c.depth = 1, c.mask = 7; });
    const std::vector<uint8_t> vertex =
        quelt3d::testing::vuldProgram(quelt3d::shaders::vertexProgram, "mov op, va0\nmov v0, va1\n");
    const std::vector<uint8_t> swizzled =
        quelt3d::testing::vuldProgram(quelt3d::shaders::fragmentProgram, "mov oc, v0.zyxw\n");
    capture.call<Cmd_Context3D_createProgram>([](Cmd_Context3D_createProgram& c) { c.resultId = 2; });
    capture.call<Cmd_Program3D_upload>([&](Cmd_Program3D_upload& c) {
        c.programId = 2;
        c.vertexProgramAssign(quelt3d::testing::payloadCopy(vertex), quelt3d::testing::payloadSize(vertex));
        c.fragmentProgramAssign(quelt3d::testing::payloadCopy(swizzled), quelt3d::testing::payloadSize(swizzled));
    });
    for (int draw = 0; draw < 3; ++draw) {
        capture.call<Cmd_Context3D_setProgram>([draw](Cmd_Context3D_setProgram& c) { c.program = draw < 2 ? 1 : 2; });
        capture.call<Cmd_Context3D_setVertexBufferAt>([](Cmd_Context3D_setVertexBufferAt& c) {
            c.index = 0, c.buffer = 1, c.bufferOffset = 0, c.format = 64;
        });
        capture.call<Cmd_Context3D_drawTriangles>([draw](Cmd_Context3D_drawTriangles& c) {
            c.indexBufferId = 1, c.numTriangles = 2 - draw % 2;
        });
    }
    capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    capture.markedFrame();
    capture.call<Cmd_Context3D_clear>([](Cmd_Context3D_clear& c) { c.red = 1, c.alpha = 1, c.depth = 1, c.mask = 7; });
    capture.call<Cmd_Context3D_setProgram>([](Cmd_Context3D_setProgram& c) { c.program = 0; });
    capture.call<Cmd_Context3D_drawTriangles>([](Cmd_Context3D_drawTriangles& c) { c.indexBufferId = 1; });
    capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    capture.markedFrame().markedFrame();
    return capture;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// telemetry-dump's text per command id of its --3d-commands [--verbose] listing.
std::map<std::string, std::string> commandTexts(const std::string& capture, bool verbose)
{
    std::vector<std::string> arguments = {"--3d-commands"};
    if (verbose)
        arguments.push_back("--verbose");
    arguments.push_back(capture);
    const DumpOutcome dump = runProgram(TELEMETRY_DUMP, arguments);
    EXPECT_EQ(dump.status, 0) << dump.err;
    std::map<std::string, std::string> texts;
    for (const std::string& line : linesOf(dump.out)) {
        std::istringstream fields(line);
        std::string id, time, size, text;
        std::getline(fields, id, '\t');
        std::getline(fields, time, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, text);
        texts[id] = text;
    }
    return texts;
}

// The probe's printed lines starting with `tag`, as their fields after the tag (the last field the rest of the
// line, blanks included, after `fields` fields).
std::vector<std::vector<std::string>> printed(const std::string& out, const std::string& tag, size_t fields)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : linesOf(out)) {
        if (line.rfind(tag + " ", 0) != 0)
            continue;
        std::vector<std::string> row;
        size_t position = tag.size() + 1;
        for (size_t field = 0; field + 1 < fields; ++field) {
            const size_t blank = line.find(' ', position);
            row.push_back(line.substr(position, blank - position));
            position = blank == std::string::npos ? line.size() : blank + 1;
        }
        row.push_back(line.substr(std::min(position, line.size())));
        rows.push_back(row);
    }
    return rows;
}

DumpOutcome runProbe(const std::string& script, const std::string& capture, const std::string& picture)
{
    ::setenv("PELISCA_TEST_ROOT", TEST_ROOT, 1);
    ::setenv("PELISCA_PORT", "0", 1);
    ::setenv("PROBE_PICTURE", picture.c_str(), 1);
    // A second run for probes that switch runs: the same capture under another name.
    const std::string second = temporary("second-" + fs::path(capture).filename().string());
    fs::copy_file(capture, second, fs::copy_options::overwrite_existing);
    ::setenv("PROBE_SECOND_CAPTURE", second.c_str(), 1);
    return runProgram(WITH_XVFB, {PELISCA, "--testtype", "probe", "--testsuite",
                                  std::string(TEST_ROOT) + "/quelt3d/" + script, "--testcase", "300", capture});
}

TEST(Quelt3dPanels, RenderingTabListsStepsAndShowsTheEnginesPicture)
{
    const std::string capture = temporary("panels.kvl");
    ASSERT_TRUE(panelScene().save(capture));
    const std::string grab = temporary("rendering.png");
    const DumpOutcome run = runProbe("RenderingProbe.lua", capture, grab);
    if (run.status == 77)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(("\n" + run.out).find("\nsheet range Select a single frame to view the Quelt3D commands.\n"),
              std::string::npos) << run.out;

    // Each row's text is the dump's, plain and verbose.
    for (const auto& [tag, verbose] : {std::pair<std::string, bool>("row", false), {"verbose", true}}) {
        const std::map<std::string, std::string> texts = commandTexts(capture, verbose);
        const auto rows = printed(run.out, tag, 4);
        ASSERT_GE(rows.size(), 10u) << run.out;
        for (const auto& row : rows)
            EXPECT_EQ(row[3], texts.at(row[2])) << tag << " row " << row[0];
    }

    // The view's pixels at full size are the engine's picture of the command: the printed size is the picture's,
    // and the window shows it whole (the tab's place in the window is the workspace's, so it is looked for).
    const auto grabs = printed(run.out, "grab", 5);
    ASSERT_EQ(grabs.size(), 1u) << run.out;
    const std::string reference = temporary("engine.png");
    const DumpOutcome engine = runProgram(QUELT3D_REPLAY, {"--engine", capture, grabs[0][0], reference});
    ASSERT_EQ(engine.status, 0) << engine.out << engine.err;
    const QImage expected = QImage(QString::fromStdString(reference)).convertToFormat(QImage::Format_RGB32);
    const QImage window = QImage(QString::fromStdString(grab)).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(std::stoi(grabs[0][3]), expected.width());
    EXPECT_EQ(std::stoi(grabs[0][4]), expected.height());
    const auto showsAt = [&](int left, int top) {
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (qRgb(qRed(window.pixel(left + x, top + y)), qGreen(window.pixel(left + x, top + y)),
                         qBlue(window.pixel(left + x, top + y))) !=
                    qRgb(qRed(expected.pixel(x, y)), qGreen(expected.pixel(x, y)), qBlue(expected.pixel(x, y))))
                    return false;
        return true;
    };
    bool shown = false;
    for (int top = 0; top + expected.height() <= window.height() && !shown; ++top)
        for (int left = 0; left + expected.width() <= window.width() && !shown; ++left)
            shown = showsAt(left, top);
    EXPECT_TRUE(shown) << "the engine's picture is not in the window";
    EXPECT_NE(run.out.find("\ntarget Back Buffer\n"), std::string::npos) << run.out;

    EXPECT_NE(run.out.find("\nsheet error Error #"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\ndone\n"), std::string::npos) << run.out;
}

TEST(Quelt3dPanels, ProgramEditorUploadsUnderlinesAndKeepsEditsPerRun)
{
    const std::string capture = temporary("programs.kvl");
    ASSERT_TRUE(panelScene().save(capture));
    const DumpOutcome run = runProbe("ShaderProbe.lua", capture, std::getenv("QUELT3D_PROBE_PICTURE") ? std::getenv("QUELT3D_PROBE_PICTURE") : temporary("programs.png"));
    if (run.status == 77)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string out = "\n" + run.out;
    EXPECT_NE(out.find("\nhint Select a drawTriangles, setProgram, or upload command in Quelt3D Rendering.\n"),
              std::string::npos) << run.out;
    EXPECT_NE(out.find("\nerror Vuld assembler failure in vertex program: "), std::string::npos) << run.out;
    EXPECT_NE(out.find("\nedited *Context3D.drawTriangles(1, 0, 2)\n"), std::string::npos) << run.out;
    EXPECT_NE(out.find("\ndone\n"), std::string::npos) << run.out;
}

}
