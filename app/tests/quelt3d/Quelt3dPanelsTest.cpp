// The 3D panels in the program under a private X server: probe scripts of tavrelTests/quelt3d over captures of the
// capture writer, their printed rows beside telemetry-dump's command texts and their grabs beside quelt3d-replay's.
#include "app/tests/support/OutputLines.h"
#include "app/tests/support/ProbeRun.h"
#include "app/tests/support/TextContrast.h"
#include "telemetry/threed/tests/support/EngineRuns.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quelt3d::commands;
using app::testing::linesOf;
using app::testing::split;
using app::testing::startsWith;
using telemetry::testing::CaptureWriter;
using telemetry::testing::DumpOutcome;
using telemetry::testing::runProgram;

std::string temporary(const std::string& name) { return (fs::temp_directory_path() / name).string(); }

// The quad scene's setup (frame 1), frames 2 to 4 of a clear, a draw of the quad and a present, then frame 5 with
// a second program (its fragment program swizzled) and three draws, the last with it, other calls between them, and frame 6 with a draw after a program of none, which fails. Each frame
// is marked as a runtime marks it, so that the run and the replay count the same frames. The runtime reports the
// settings of 3D recording with detailed metrics, so that the panels have no recording problems to tell, and the
// platform's capabilities when given.
CaptureWriter panelScene(const std::string& platform = "")
{
    CaptureWriter capture = telemetry::testing::quadScene(0);
    capture.text(".tlm.category.enable", "3D").text(".tlm.detailedMetrics.start", "on");
    if (!platform.empty())
        capture.text(".platform.capabilities", platform);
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

// The quad scene's setup, then frame 2 drawing the quad into a 2048x2048 back buffer and frame 3 into a 40x40 one.
CaptureWriter sizesScene()
{
    CaptureWriter capture = telemetry::testing::quadScene(0);
    capture.text(".tlm.category.enable", "3D").text(".tlm.detailedMetrics.start", "on");
    for (const int32_t size : {2048, 40}) {
        capture.markedFrame();
        capture.call<Cmd_Context3D_configureBackBuffer>([size](Cmd_Context3D_configureBackBuffer& c) {
            c.width = size, c.height = size, c.enableDepthAndStencil = true;
        });
        capture.call<Cmd_Context3D_clear>([](Cmd_Context3D_clear& c) { c.blue = 1, c.alpha = 1, c.depth = 1, c.mask = 7; });
        capture.call<Cmd_Context3D_drawTriangles>([](Cmd_Context3D_drawTriangles& c) {
            c.indexBufferId = 1, c.numTriangles = 2;
        });
        capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    }
    capture.markedFrame().markedFrame();
    return capture;
}

// Block-compressed 8x8 textures of the formats the device samples (DXT1, DXT5), of varied blocks: the first DXT1
// block in its three-colour mode as well.
constexpr int32_t kDxt1 = 6, kDxt5 = 8;

std::vector<uint8_t> blockBytes(int32_t format, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size_t(2 * 2 * (format == kDxt5 ? 16 : 8)));
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    if (format == kDxt1)
        bytes[0] = 0x00, bytes[1] = 0x10, bytes[2] = 0xFF, bytes[3] = 0xFF;
    return bytes;
}

// Texture `id` of the format uploaded and sampled texel for texel over a quad of vertex buffer `id` from x = left to
// x = left + 1, its texture coordinates in va1.
void drawCompressed(CaptureWriter& capture, uint64_t id, int32_t format, float left)
{
    std::vector<float> vertices;
    for (const auto& [x, y] : {std::pair(0.0f, 0.0f), {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}})
        vertices.insert(vertices.end(), {left + x, 1 - 2 * y, 0.5f, 1, x, y, 0, 1});
    capture.call<Cmd_Context3D_createVertexBuffer>([&](Cmd_Context3D_createVertexBuffer& c) {
        c.resultId = id, c.numVertices = 4, c.data32PerVertex = 8;
    });
    capture.call<Cmd_VertexBuffer3D_upload>([&](Cmd_VertexBuffer3D_upload& c) {
        c.contextId = id, c.bytesPerVertex = 32, c.numVertices = 4;
        c.srcAssign(quelt3d::testing::payloadCopy(vertices), quelt3d::testing::payloadSize(vertices));
    });
    for (int32_t index = 0; index < 2; ++index)
        capture.call<Cmd_Context3D_setVertexBufferAt>([&](Cmd_Context3D_setVertexBufferAt& c) {
            c.index = index, c.buffer = id, c.bufferOffset = index * 4, c.format = 64;
        });
    const std::vector<uint8_t> texels = blockBytes(format, uint32_t(id));
    capture.call<Cmd_Context3D_createTexture>([&](Cmd_Context3D_createTexture& c) {
        c.resultId = id, c.width = 8, c.height = 8, c.format = format;
    });
    capture.call<Cmd_Texture3D_upload>([&](Cmd_Texture3D_upload& c) {
        c.textureId = id, c.format = format, c.srcw = 8, c.srch = 8, c.miplevel = 0;
        c.srcbytesperline = int32_t(texels.size() / 2);
        c.srcdataAssign(quelt3d::testing::payloadCopy(texels), quelt3d::testing::payloadSize(texels));
    });
    capture.call<Cmd_Context3D_setTextureAt>([&](Cmd_Context3D_setTextureAt& c) { c.sampler = 0, c.texture = id; });
    const std::vector<uint8_t> vertex =
        quelt3d::testing::vuldProgram(quelt3d::shaders::vertexProgram, "mov op, va0\nmov v0, va1\n");
    const std::vector<uint8_t> fragment = quelt3d::testing::vuldProgram(quelt3d::shaders::fragmentProgram,
        std::string("tex ft0, v0, fs0 <2d, ") + (format == kDxt5 ? "dxt5" : "dxt1") +
            ", nearest, mipnone, clamp>\nmov oc, ft0\n");
    capture.call<Cmd_Context3D_createProgram>([&](Cmd_Context3D_createProgram& c) { c.resultId = id; });
    capture.call<Cmd_Program3D_upload>([&](Cmd_Program3D_upload& c) {
        c.programId = id;
        c.vertexProgramAssign(quelt3d::testing::payloadCopy(vertex), quelt3d::testing::payloadSize(vertex));
        c.fragmentProgramAssign(quelt3d::testing::payloadCopy(fragment), quelt3d::testing::payloadSize(fragment));
    });
    capture.call<Cmd_Context3D_setProgram>([&](Cmd_Context3D_setProgram& c) { c.program = id; });
    capture.call<Cmd_Context3D_drawTriangles>([](Cmd_Context3D_drawTriangles& c) {
        c.indexBufferId = 1, c.numTriangles = 2;
    });
}

// The quad scene's setup, then frame 2 drawing a DXT1 texture over the left half of a 64x64 back buffer and a DXT5
// one over its right half.
CaptureWriter compressedScene()
{
    CaptureWriter capture = telemetry::testing::quadScene(0);
    capture.text(".tlm.category.enable", "3D").text(".tlm.detailedMetrics.start", "on");
    capture.markedFrame();
    capture.call<Cmd_Context3D_configureBackBuffer>([](Cmd_Context3D_configureBackBuffer& c) {
        c.width = 64, c.height = 64, c.enableDepthAndStencil = true;
    });
    capture.call<Cmd_Context3D_clear>([](Cmd_Context3D_clear& c) { c.blue = 1, c.alpha = 1, c.depth = 1, c.mask = 7; });
    drawCompressed(capture, 2, kDxt1, -1);
    drawCompressed(capture, 3, kDxt5, 0);
    capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    capture.markedFrame().markedFrame();
    return capture;
}

// A runtime recording in 3D standby: its movie name, without which the program keeps a live run pending and lists
// none, its player version, which the collapser needs before the first 3D call, the panel scene's setup and two
// frames of a clear, a draw and a present, then two more, `split` bytes ending in the start of the first of them
// (the recording starts within a frame, as a runtime's does).
CaptureWriter standbyScene(size_t& split)
{
    CaptureWriter start;
    start.text(".qvx.name", "Orrin Standby").playerVersion(17).markedFrame();
    CaptureWriter capture = telemetry::testing::quadScene(0, std::move(start));
    capture.text(".tlm.category.enable", "3D").text(".tlm.detailedMetrics.start", "on");
    for (int frame = 0; frame < 4; ++frame) {
        capture.markedFrame();
        if (frame == 2)
            split = capture.bytes().size();
        capture.call<Cmd_Context3D_clear>([](Cmd_Context3D_clear& c) { c.green = 1, c.alpha = 1, c.depth = 1, c.mask = 7; });
        capture.call<Cmd_Context3D_drawTriangles>([](Cmd_Context3D_drawTriangles& c) {
            c.indexBufferId = 1, c.numTriangles = 2;
        });
        capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    }
    capture.markedFrame().markedFrame();
    return capture;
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
        std::vector<std::string> fields = split(line, '\t', 4);
        fields.resize(4);
        texts[fields[0]] = fields[3];
    }
    return texts;
}

// The lines after the probe's "section NAME" line, up to its next section.
std::vector<std::string> sectionOf(const std::string& out, const std::string& name)
{
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : linesOf(out)) {
        if (startsWith(line, "section "))
            inside = line == "section " + name;
        else if (inside)
            lines.push_back(line);
    }
    return lines;
}

bool holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Probe.rows' "row DEPTH ID TEXT" lines as their fields after "row".
std::vector<std::vector<std::string>> rowsOf(const std::vector<std::string>& lines)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines)
        if (startsWith(line, "row\t")) {
            std::vector<std::string> fields = split(line, '\t');
            fields.resize(4);
            rows.emplace_back(fields.begin() + 1, fields.end());
        }
    return rows;
}

// The fields after `tag` of the first line starting with it after the line `after` (from the start when empty).
std::vector<std::string> fieldsAfter(const std::string& out, const std::string& tag, const std::string& after = "")
{
    bool seen = after.empty();
    for (const std::string& line : linesOf(out)) {
        if (!seen) {
            seen = line == after;
            continue;
        }
        if (startsWith(line, tag + " ")) {
            std::vector<std::string> fields = split(line.substr(tag.size() + 1), ' ');
            return fields;
        }
    }
    return {};
}

QImage pictureOf(const std::string& path)
{
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

// The engine's picture of a command of the capture, as quelt3d-replay --engine writes it.
QImage enginePicture(const std::string& capture, const std::string& command)
{
    const std::string path = temporary("engine-" + command + ".png");
    const DumpOutcome engine = runProgram(QUELT3D_REPLAY, {"--engine", capture, command, path});
    EXPECT_EQ(engine.status, 0) << engine.out << engine.err;
    return pictureOf(path);
}

// Whether the window shows the picture's region with its corner at (left, top).
bool showsAt(const QImage& window, const QImage& picture, const QRect& region, int left, int top)
{
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (!window.valid(left + x - region.left(), top + y - region.top()) || !picture.valid(x, y) ||
                (window.pixel(left + x - region.left(), top + y - region.top()) & 0xffffff) !=
                    (picture.pixel(x, y) & 0xffffff))
                return false;
    return true;
}

// Whether the grabbed window shows the picture's region with its corner at (left, top) of the client area: the grab
// holds the whole window, the menu bar above the client area, so a few rows further down.
bool showsInClientAt(const QImage& window, const QImage& picture, const QRect& region, int left, int top)
{
    for (int menu = 0; menu <= 48; ++menu)
        if (showsAt(window, picture, region, left, top + menu))
            return true;
    return false;
}

// A probe's grab NAME (PanelProbe.grab's lines) beside the engine's picture of its command: the part of the picture
// the scroll view reports, the scroll view's rectangle and whether the grab shows that part at the view's corner.
struct GrabbedPicture {
    QImage picture;
    QRect region;
    std::vector<std::string> view;
    bool shown = false;
};

GrabbedPicture grabbedPicture(const std::string& out, const std::string& capture, const std::string& folder,
                              const std::string& name)
{
    GrabbedPicture grabbed;
    const std::vector<std::string> command = fieldsAfter(out, "grab " + name);
    if (command.size() != 1)
        return grabbed;
    const std::string line = "grab " + name + " " + command[0];
    grabbed.view = fieldsAfter(out, "rect quelt3Dsimulator/screenScrollView", line);
    const std::vector<std::string> viewed = fieldsAfter(out, "viewed", line);
    if (grabbed.view.size() != 4 || viewed.size() != 4)
        return grabbed;
    grabbed.picture = enginePicture(capture, command[0]);
    grabbed.region = QRect(std::stoi(viewed[0]), std::stoi(viewed[1]), std::stoi(viewed[2]), std::stoi(viewed[3]))
                         .intersected(grabbed.picture.rect());
    grabbed.shown = !grabbed.region.isEmpty() &&
                    showsInClientAt(pictureOf(folder + "/" + name + ".png"), grabbed.picture, grabbed.region,
                                    std::stoi(grabbed.view[0]), std::stoi(grabbed.view[1]));
    return grabbed;
}

DumpOutcome runProbe(const std::string& script, const std::string& capture, const std::string& picture,
                     std::string second = "")
{
    ::setenv("PELISCA_TEST_ROOT", TEST_ROOT, 1);
    ::setenv("PROBE_PICTURE", picture.c_str(), 1);
    // A second run for probes that switch runs: by default the same capture under another name.
    if (second.empty()) {
        second = temporary("second-" + fs::path(capture).filename().string());
        fs::copy_file(capture, second, fs::copy_options::overwrite_existing);
    }
    ::setenv("PROBE_SECOND_CAPTURE", second.c_str(), 1);
    return app::testing::runProbeScript(std::string(TEST_ROOT) + "/quelt3d/" + script, capture);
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

    const std::vector<std::string> range = sectionOf(run.out, "range");
    EXPECT_TRUE(rowsOf(range).empty()) << run.out;
    EXPECT_TRUE(holds(range, "text - 1 Select a single frame to view the Quelt3D commands.")) << run.out;

    // The frame's rows are the dump's texts of its commands in order, plain and verbose.
    const std::vector<std::string> first = fieldsAfter(run.out, "first");
    ASSERT_EQ(first.size(), 1u) << run.out;
    for (const auto& [name, verbose] : {std::pair<std::string, bool>("plain", false), {"verbose", true}}) {
        const std::map<std::string, std::string> texts = commandTexts(capture, verbose);
        const auto rows = rowsOf(sectionOf(run.out, name));
        ASSERT_GE(rows.size(), 10u) << run.out;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i][0], "1") << name << " row " << i;
            EXPECT_EQ(rows[i][2], texts.at(std::to_string(std::stoul(first[0]) + i))) << name << " row " << i;
        }
    }

    // The view's pixels at full size are the engine's picture of the command, where the probe says the view is.
    const std::vector<std::string> grabbed = fieldsAfter(run.out, "grab");
    ASSERT_EQ(grabbed.size(), 1u) << run.out;
    const std::vector<std::string> rect = fieldsAfter(run.out, "rect");
    ASSERT_EQ(rect.size(), 5u) << run.out;
    const QImage expected = enginePicture(capture, grabbed[0]);
    EXPECT_EQ(std::stoi(rect[3]), expected.width());
    EXPECT_EQ(std::stoi(rect[4]), expected.height());
    EXPECT_TRUE(showsInClientAt(pictureOf(grab), expected, expected.rect(), std::stoi(rect[1]), std::stoi(rect[2])))
        << "the engine's picture is not at the view's place";
    EXPECT_TRUE(holds(sectionOf(run.out, "picture"), "text quelt3Dsimulator/renderTargetText 1 Back Buffer"))
        << run.out;

    // The list's field is the theme's tab background, and the selected row's text reads over the selection.
    const std::vector<std::string> client = fieldsAfter(run.out, "list client");
    const std::vector<std::string> field = fieldsAfter(run.out, "list field");
    const std::vector<std::string> list = fieldsAfter(run.out, "list rect");
    const std::vector<std::string> selected = fieldsAfter(run.out, "list selected");
    const std::vector<std::string> listGrab = fieldsAfter(run.out, "list grab");
    ASSERT_TRUE(client.size() == 2 && field.size() == 3 && list.size() == 4 && selected.size() == 3 &&
                listGrab.size() == 1) << run.out;
    const QImage window = pictureOf(listGrab[0]);
    const QRect tree = QRect(std::stoi(list[0]), std::stoi(list[1]), std::stoi(list[2]), std::stoi(list[3]))
                           .translated(window.width() - std::stoi(client[0]), window.height() - std::stoi(client[1]));
    const QColor fill = app::testing::textOnFill(window, tree).fill;
    const QColor theme(std::stoi(field[0]), std::stoi(field[1]), std::stoi(field[2]));
    EXPECT_LE(std::abs(fill.red() - theme.red()) + std::abs(fill.green() - theme.green()) +
                  std::abs(fill.blue() - theme.blue()), 6)
        << "the list's field " << fill.name().toStdString() << ", the theme's " << theme.name().toStdString();
    // The cell inside the list's edges, which hide under its container's border.
    const QRect cell(tree.left(), tree.top() + std::stoi(selected[0]), std::stoi(selected[2]), std::stoi(selected[1]));
    const app::testing::TextOnFill row = app::testing::textOnFill(window, cell.intersected(tree.adjusted(2, 2, -2, -2)));
    EXPECT_GE(row.ratio, 4.5) << "the selected row: " << row.ink.name().toStdString() << " on "
                              << row.fill.name().toStdString();

    EXPECT_NE(run.out.find("\nsheet error Error #"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\ndone\n"), std::string::npos) << run.out;
}

TEST(Quelt3dPanels, LargePicturesShrinkOrScrollAndSmallOnesGetTheirArea)
{
    const std::string capture = temporary("sizes.kvl");
    ASSERT_TRUE(sizesScene().save(capture));
    const std::string folder = temporary("sizes-grabs");
    fs::create_directories(folder);
    ::setenv("PROBE_PICTURE_DIR", folder.c_str(), 1);
    const DumpOutcome run = runProbe("SizesProbe.lua", capture, "");
    if (run.status == 77)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_NE(run.out.find("\ndone\n"), std::string::npos) << run.out;

    // Each grab shows the part of the engine's picture the scroll view reports, at the scroll view's corner.
    for (const std::string name : {"large", "small"}) {
        const GrabbedPicture grabbed = grabbedPicture(run.out, capture, folder, name);
        ASSERT_FALSE(grabbed.region.isEmpty()) << name << "\n" << run.out;
        EXPECT_TRUE(grabbed.shown) << name << "\n" << run.out;
        const QImage& picture = grabbed.picture;
        const QRect& region = grabbed.region;
        const std::vector<std::string>& view = grabbed.view;
        if (name == "large") {
            EXPECT_EQ(picture.width(), 2048);
            EXPECT_GT(region.left(), 0) << "scrolled";
            EXPECT_LT(region.width(), 2048);
            EXPECT_NE(picture.pixel(region.topLeft()), picture.pixel(region.bottomRight())) << "the quad's corner";
        } else {
            EXPECT_EQ(picture.width(), 40);
            EXPECT_EQ(view[2] + " " + view[3], "50 50") << "a 50x50 area";
        }
    }
    const std::vector<std::string> shrunk = fieldsAfter(run.out, "rect quelt3Dsimulator/screenScrollView",
                                                        "shrunk small");
    ASSERT_EQ(shrunk.size(), 4u) << run.out;
    EXPECT_EQ(shrunk[2] + " " + shrunk[3], "50 50") << "shrunk to fit, still 50x50";
}

TEST(Quelt3dPanels, CompressedTexturesShowAsTheEngineReplaysThem)
{
    const std::string capture = temporary("compressed.kvl");
    ASSERT_TRUE(compressedScene().save(capture));
    const std::string folder = temporary("compressed-grabs");
    fs::create_directories(folder);
    ::setenv("PROBE_PICTURE_DIR", folder.c_str(), 1);
    const DumpOutcome run = runProbe("CompressedProbe.lua", capture, "");
    if (run.status == 77)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_NE(run.out.find("\ndone\n"), std::string::npos) << run.out;

    // The whole picture at full size, pixel for pixel the engine's; the texels decoded, not one colour a quad.
    const GrabbedPicture grabbed = grabbedPicture(run.out, capture, folder, "compressed");
    ASSERT_EQ(grabbed.picture.size(), QSize(64, 64)) << run.out;
    EXPECT_EQ(grabbed.region, grabbed.picture.rect()) << run.out;
    EXPECT_TRUE(grabbed.shown) << run.out;
    for (const int left : {0, 32}) {
        std::set<QRgb> colours;
        for (int y = 0; y < 64; ++y)
            for (int x = left; x < left + 32; ++x)
                colours.insert(grabbed.picture.pixel(x, y));
        EXPECT_GE(colours.size(), 4u) << "the quad at " << left;
    }
}

TEST(Quelt3dPanels, CompressedTextureChoiceShowsForAndroidRunsOnly)
{
    const std::string android = temporary("android.kvl");
    const std::string ios = temporary("ios.kvl");
    ASSERT_TRUE(panelScene("OS=Android 14;GPU=Vexa").save(android));
    ASSERT_TRUE(panelScene("OS=iOS 17;GPU=Vexa").save(ios));
    const DumpOutcome run = runProbe("TexturesProbe.lua", android, "", ios);
    if (run.status == 77)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(holds(sectionOf(run.out, "android"), "text quelt3Dsimulator/compressedTextures 1 ETC1")) << run.out;
    EXPECT_TRUE(holds(sectionOf(run.out, "dxt"), "text quelt3Dsimulator/compressedTextures 1 DXT")) << run.out;
    for (const std::string& line : sectionOf(run.out, "ios"))
        EXPECT_FALSE(startsWith(line, "text quelt3Dsimulator/compressedTextures 1")) << "shown for iOS: " << line;
    EXPECT_NE(run.out.find("\ndone\n"), std::string::npos) << run.out;
}

TEST(Quelt3dPanels, StandbyLinkStartsRecordingAndListsTheCommandsThatStartedIt)
{
    size_t split = 0;
    const std::string capture = temporary("standby.kvl");
    ASSERT_TRUE(standbyScene(split).save(capture));
    ::setenv("STANDBY_CAPTURE", capture.c_str(), 1);
    ::setenv("STANDBY_SPLIT", std::to_string(split).c_str(), 1);
    ::setenv("PELISCA_TEST_ROOT", TEST_ROOT, 1);
    ::setenv("PELISCA_PORT", "0", 1);
    const DumpOutcome run = runProgram(WITH_XVFB, {std::string(TEST_ROOT) + "/session/probe.sh", PELISCA,
                                                   SESSION_FAKE_RUNTIME,
                                                   std::string(TEST_ROOT) + "/quelt3d/StandbyProbe.lua"});
    if (run.status == 77)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(holds(linesOf(run.out), "sheet standby Quelt3D recording is in delayed mode. Click here to start recording."))
        << run.out;
    EXPECT_TRUE(holds(linesOf(run.out), "sheet after ")) << run.out;

    // The group row first, the synthetic commands under it, the frame's own after it at the top level.
    const auto rows = rowsOf(sectionOf(run.out, "synthetic"));
    ASSERT_GE(rows.size(), 3u) << run.out;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "dummy", "Commands generated to start delayed recording"}));
    size_t children = 1;
    while (children < rows.size() && rows[children][0] == "2")
        ++children;
    EXPECT_GT(children, 1u) << run.out;
    ASSERT_LT(children, rows.size()) << run.out;
    for (size_t i = children; i < rows.size(); ++i)
        EXPECT_EQ(rows[i][0], "1") << run.out;
    EXPECT_NE(run.out.find("\ndone\n"), std::string::npos) << run.out;
}

TEST(Quelt3dPanels, ProgramEditorUploadsUnderlinesAndKeepsEditsPerRun)
{
    const std::string capture = temporary("programs.kvl");
    ASSERT_TRUE(panelScene().save(capture));
    const char* picture = std::getenv("QUELT3D_PROBE_PICTURE");
    const DumpOutcome run = runProbe("ShaderProbe.lua", capture, picture ? picture : temporary("programs.png"));
    if (run.status == 77)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string out = "\n" + run.out;
    EXPECT_NE(out.find("\nhint Select a drawTriangles, setProgram, or upload command in Quelt3D Rendering.\n"),
              std::string::npos) << run.out;
    const std::vector<std::string> hint = sectionOf(run.out, "hint");
    EXPECT_TRUE(holds(hint, "drawn quelt3Dshader/vertexShaderDisabledView Vertex Program")) << run.out;
    EXPECT_TRUE(holds(hint, "drawn quelt3Dshader/fragmentShaderDisabledView Fragment Program")) << run.out;
    EXPECT_NE(out.find("\nerror Vuld assembler failure in vertex program: "), std::string::npos) << run.out;
    const std::vector<std::string> error = sectionOf(run.out, "error");
    EXPECT_TRUE(std::any_of(error.begin(), error.end(), [](const std::string& line) {
        return startsWith(line, "text quelt3Dshader/errorLabel 1 Vuld assembler failure in vertex program: ");
    })) << run.out;
    EXPECT_TRUE(std::any_of(error.begin(), error.end(), [](const std::string& line) {
        return startsWith(line, "line ") && line.size() >= 11 && line.substr(line.size() - 11) == "mov v0, vq1";
    })) << run.out;
    const auto edited = rowsOf(sectionOf(run.out, "edited"));
    EXPECT_TRUE(std::any_of(edited.begin(), edited.end(), [](const std::vector<std::string>& row) {
        return row[2] == "*Context3D.drawTriangles(1, 0, 2)";
    })) << run.out;
    EXPECT_NE(out.find("\ncopied *Context3D.drawTriangles(1, 0, 2)\n"), std::string::npos) << run.out;
    EXPECT_NE(out.find("\ndone\n"), std::string::npos) << run.out;
}

}
