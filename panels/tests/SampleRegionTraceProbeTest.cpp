// The sampler, memory, trace log and redrawn-region panels in the program over one capture: their rows beside
// telemetry-script's trees of the same queries, the log's lines, and the stage's pixels on and inside rectangles.
#include "app/tests/support/OutputLines.h"
#include "app/tests/support/ProbeRun.h"
#include "telemetry/queries/tests/support/QueryFixtureStream.h"
#include "tools/tests/support/DumpProgram.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app::testing::sectionsOf;
using telemetry::testing::DumpOutcome;
using telemetry::testing::NoltStreamEncoder;
using telemetry::testing::TimedStream;

const std::string kFixtures = PROFILER_FIXTURES;

struct Rect {
    int32_t xmin, xmax, ymin, ymax;
};

// A drawn region and an object inside it, in stage units of a 400 x 300 stage.
constexpr Rect kRegion{10, 110, 20, 80};
constexpr Rect kObject{40, 90, 30, 60};

NoltStreamEncoder& region(NoltStreamEncoder& value, const Rect& r, const std::string& name)
{
    return value.object(".region", {"xmin", "xmax", "ymin", "ymax", "name", "symbolname", "modified"})
        .integer(r.xmin).integer(r.xmax).integer(r.ymin).integer(r.ymax).string(name).string("Hud").boolean(true);
}

// Three frames of 10,000 us (frames 2 to 4 in the queries' numbering), each with two activities holding samples
// and allocations, traces (two at one time stamp) and a rendering of the region and its object.
std::vector<uint8_t> panelDataStream()
{
    TimedStream s;
    s.value(".qvx.vm").integer(3);
    s.value(".sampler.methodNameMap").byteArray({'h', 'u', 'd', ':', ':', 't', 'i', 'c', 'k', 0, 'h', 'u', 'd', ':', ':',
        'p', 'a', 'i', 'n', 't', 0, 'w', 'i', 'r', 'e', ':', ':', 'r', 'e', 'a', 'd', 0});
    s.value(".qvx.width").integer(400);
    s.value(".qvx.height").integer(300);
    int32_t id = 1;
    for (uint64_t frame = 0; frame < 3; ++frame) {
        const uint64_t t = frame * 10000;
        s.startFrame(t);
        s.span("game.update", t + 1000, t + 4000);
        s.sample(t + 1500, {1});
        s.sample(t + 2500, {2, 1});
        s.sample(t + 3500, {2, 1});
        s.allocate(t + 2000, id++, 64, "Glyph");
        s.span("net.poll", t + 5000, t + 6000);
        s.sample(t + 5500, {3});
        s.allocate(t + 5200, id++, 16, "Packet");
        s.value(".trace").string("frame " + std::to_string(frame) + " ticked");
        s.value(".trace").string("frame " + std::to_string(frame) + " polled");
        region(s.spanValue(".rend.update.object", t + 7100, t + 7200), kObject, "icon");
        region(s.spanValue(".rend.update", t + 7000, t + 7500), kRegion, "panel");
        s.span(".rend", t + 6900, t + 7900);
    }
    s.startFrame(30000);
    s.startFrame(40000);
    s.mark(".enter", 50000);
    return s.take();
}

std::vector<std::string> fieldsOf(const std::string& line, char separator = '\t')
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    return fields;
}

// "DEPTH\tPATH" of each "row\tDEPTH\t...\tNAME" line, NAME the field at `nameField`, sorted: sibling order is the
// panel's sort, not the query's.
std::vector<std::string> pathsOf(const std::vector<std::string>& lines, size_t nameField)
{
    std::vector<std::string> paths, stack;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields.size() <= nameField || fields[0] != "row")
            continue;
        const size_t depth = std::stoul(fields[1]);
        stack.resize(depth - 1);
        stack.push_back(fields[nameField]);
        std::string path;
        for (const std::string& name : stack)
            path += (path.empty() ? "" : " > ") + name;
        paths.push_back(fields[1] + "\t" + path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The "row DEPTH ID ..." lines with the ID replaced by the metric name of its "node ID NAME" line.
std::vector<std::string> namedRows(const std::vector<std::string>& lines)
{
    std::map<std::string, std::string> names;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields.size() == 3 && fields[0] == "node")
            names[fields[1]] = fields[2];
    }
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields.size() >= 3 && fields[0] == "row")
            rows.push_back("row\t" + fields[1] + "\t" + names[fields[2]]);
    }
    return rows;
}

std::vector<std::string> withPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            kept.push_back(line.substr(prefix.size()));
    return kept;
}

// The texts of the log editor's "line traceLog/editor N TEXT" lines.
std::vector<std::string> editorLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> texts;
    for (const std::string& line : withPrefix(lines, "line traceLog/editor "))
        texts.push_back(line.substr(std::min(line.size(), line.find(' ') + 1)));
    return texts;
}

// The numbers after "NAME " in the section's line starting so.
std::vector<double> numbersOf(const std::vector<std::string>& lines, const std::string& name)
{
    std::vector<double> numbers;
    for (const std::string& line : lines) {
        if (line.rfind(name + " ", 0) != 0)
            continue;
        for (const std::string& field : fieldsOf(line.substr(name.size() + 1), ' '))
            numbers.push_back(std::atof(field.c_str()));
    }
    return numbers;
}

// White at alpha a over a grey level.
double overWhite(double grey, double alpha)
{
    return grey + (255 - grey) * alpha;
}

struct Stage {
    QImage image;
    double left, top, x, y, scale;

    // The window pixel of stage point (u, v), as the panel maps it: floor(x + u * scale).
    QColor at(double u, double v) const
    {
        const int px = int(left + std::floor(x + u * scale)), py = int(top + std::floor(y + v * scale));
        return image.pixelColor(px, py);
    }
};

Stage stageOf(const std::vector<std::string>& lines, const std::string& mode)
{
    const std::vector<double> view = numbersOf(lines, "rect redrawnRegions/displayView");
    const std::vector<double> mapping = numbersOf(lines, "mapping");
    std::string path;
    for (const std::string& line : withPrefix(lines, "grab " + mode + " "))
        path = line;
    if (view.size() < 2 || mapping.size() < 3 || path.empty())
        return {};
    // The grab holds the whole window: the client area lies at its bottom right (under the menu bar).
    const std::vector<double> client = numbersOf(lines, "client");
    QImage image(QString::fromStdString(path));
    if (client.size() < 2 || image.isNull())
        return {};
    const double left = view[0] + image.width() - client[0], top = view[1] + image.height() - client[1];
    return {image, left, top, mapping[0], mapping[1], mapping[2]};
}

TEST(SampleRegionTraceProbe, PanelsShowTheirQueriesAndTheStageItsRectangles)
{
    const fs::path capture = telemetry::testing::writeStream("paneldata.bin", panelDataStream());
    const DumpOutcome expected = telemetry::testing::runProgram(
        TELEMETRY_SCRIPT, {"--app", capture.string(), kFixtures + "/expectedPanelData.lua"});
    ASSERT_EQ(expected.status, 0) << expected.out << expected.err;
    auto wanted = sectionsOf(expected.out);

    const DumpOutcome probe = app::testing::runProbeScript(kFixtures + "/panelData.lua", capture.string());
    if (probe.status == 77)
        GTEST_SKIP() << probe.err;
    ASSERT_EQ(probe.status, 0) << probe.out << probe.err;
    auto shown = sectionsOf(probe.out);
    const std::string both = "\nprobe:\n" + probe.out + "\ntelemetry-script:\n" + expected.out;

    // The sampler and memory trees narrowed by the activity, then without it after the "x" button.
    for (const char* tree : {"Sampler", "MemoryAllocations"}) {
        for (const std::string& section : {std::string(tree) + " filtered", std::string(tree)}) {
            const std::vector<std::string> rows = pathsOf(wanted[section], 2);
            EXPECT_FALSE(rows.empty()) << section << both;
            EXPECT_EQ(pathsOf(shown[section], 3), rows) << section << both;
        }
        EXPECT_NE(pathsOf(wanted[std::string(tree) + " filtered"], 2), pathsOf(wanted[tree], 2)) << tree << ": the filter narrows";
    }

    // The face of the unfiltered tree's samples (three frames of four) in the window: sad, red at its centre.
    const std::vector<std::string>& face = shown["Sampler face"];
    EXPECT_EQ(numbersOf(face, "samples"), std::vector<double>{12}) << both;
    const std::vector<double> faceRect = numbersOf(face, "rect sampler/healthIndicator");
    const std::vector<double> client = numbersOf(face, "client");
    const std::vector<std::string> facePath = withPrefix(face, "grab face ");
    ASSERT_EQ(faceRect.size(), 4u) << both;
    ASSERT_EQ(client.size(), 2u) << both;
    ASSERT_EQ(facePath.size(), 1u) << both;
    const QImage window(QString::fromStdString(facePath[0]));
    ASSERT_FALSE(window.isNull()) << facePath[0];
    const QColor centre = window.pixelColor(int(window.width() - client[0] + faceRect[0] + std::floor(faceRect[2] / 2)),
                                            int(window.height() - client[1] + faceRect[1] + std::floor(faceRect[3] / 2)));
    const auto distance = [&centre](const QColor& c) {
        return std::abs(centre.red() - c.red()) + std::abs(centre.green() - c.green()) + std::abs(centre.blue() - c.blue());
    };
    const QColor bad(0xff, 0x22, 0x33);
    EXPECT_LT(distance(bad), distance(QColor(0xff, 0xee, 0x00))) << "the sad face, not the neutral one";
    EXPECT_LT(distance(bad), distance(QColor(0x33, 0xaa, 0x00))) << "the sad face, not the smile";

    // Every node of each pass's tree at its depth, by the metric names of the rows' nodes.
    for (const char* pass : {"RedrawnRegions 1"}) {
        const std::vector<std::string> rows = pathsOf(wanted[pass], 2);
        EXPECT_FALSE(rows.empty()) << both;
        EXPECT_EQ(pathsOf(namedRows(shown[pass]), 2), rows) << both;
    }

    // The log's lines, without and with time stamps.
    const std::vector<std::string> traces = withPrefix(wanted["TraceLog"], "trace\t");
    EXPECT_EQ(traces.size(), 6u) << both;
    EXPECT_EQ(editorLines(shown["TraceLog"]), traces) << both;
    EXPECT_EQ(editorLines(shown["TraceLog stamped"]),
              withPrefix(wanted["TraceLog stamped"], "trace\t")) << both;

    // In "color" mode the outlines of both rectangles in their categories' colours; in "heatmap" mode white over the
    // black stage at (20 + ratio x level) / 256: one level of the region (ratio 130) and, inside the object, one of
    // the object (ratio 200) on top.
    const std::vector<std::string>& regions = shown["RedrawnRegions 1"];
    const Stage colour = stageOf(regions, "color");
    ASSERT_FALSE(colour.image.isNull()) << both;
    ASSERT_GT(colour.scale, 0) << both;
    EXPECT_EQ(colour.at(kRegion.xmin, 70), QColor(0xde, 0x44, 0x3d)) << "the region's left side";
    EXPECT_EQ(colour.at(60, kRegion.ymin), QColor(0xde, 0x44, 0x3d)) << "the region's top side";
    EXPECT_EQ(colour.at(kObject.xmin, 45), QColor(0x98, 0xce, 0x8d)) << "the object's left side";
    const Stage heat = stageOf(regions, "heatmap");
    ASSERT_FALSE(heat.image.isNull()) << both;
    const double regionLevel = overWhite(0, 150.0 / 256), objectLevel = overWhite(regionLevel, 220.0 / 256);
    for (const auto& [u, v, level] : {std::tuple{20.0, 70.0, regionLevel}, std::tuple{60.0, 45.0, objectLevel}}) {
        const QColor pixel = heat.at(u, v);
        for (const int channel : {pixel.red(), pixel.green(), pixel.blue()})
            EXPECT_NEAR(channel, level, 2) << "at " << u << ", " << v;
    }
    EXPECT_EQ(heat.at(300, 200), QColor(0, 0, 0)) << "the stage outside the rectangles";

    EXPECT_EQ(withPrefix(regions, "bar "), (std::vector<std::string>{"color true", "heatmap false"}))
        << "the category bar only outside the heat map";

    // The frame label and each pass item's drawn label and time.
    const std::vector<std::string>& texts = shown["RedrawnRegions texts"];
    EXPECT_EQ(withPrefix(texts, "text redrawnRegions/frameLabel "), std::vector<std::string>{"1 Frame 4"}) << both;
    const std::vector<std::string> item = withPrefix(texts, "drawn redrawnRegions/pass1 ");
    ASSERT_EQ(item.size(), 2u) << both;
    EXPECT_EQ(item[0], "Pass 1");
    EXPECT_NE(item[1].find("ms"), std::string::npos) << item[1];

    // Three clicks at one point of the object inside the region: the object, the region, then nothing.
    std::map<std::string, std::string> ids;
    for (const std::string& line : withPrefix(regions, "node\t")) {
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields.size() == 2)
            ids[fields[1]] = fields[0];
    }
    EXPECT_EQ(withPrefix(shown["RedrawnRegions clicks"], "click\t"),
              (std::vector<std::string>{"1\t" + ids[".rend.update.object"], "2\t" + ids[".rend.update"], "3\t0"}))
        << both;

    // The marker's tooltip over a changed object's mark only; find's match revealed under a closed row.
    EXPECT_EQ(withPrefix(shown["RedrawnRegions tooltip"], "tooltip redrawnRegions/treeDisplay"),
              (std::vector<std::string>{" Object changed and triggered this rendering pass", " "})) << both;
    EXPECT_EQ(withPrefix(shown["RedrawnRegions find"], ""), (std::vector<std::string>{"found\t1", "revealed\ttrue"}))
        << both;

    // The header's menu lists both time columns checked; hiding one drops it, showing it appends it again.
    const std::vector<std::string>& columns = shown["RedrawnRegions columns"];
    EXPECT_EQ(withPrefix(columns, "menu\t"), (std::vector<std::string>{"Self Time\ttrue", "Total Time\ttrue"})) << both;
    EXPECT_EQ(withPrefix(columns, "columns\t"),
              (std::vector<std::string>{"\tName\tTotal Time (ms)", "\tName\tTotal Time (ms)\tSelf Time (ms)"}))
        << both;

    // A row closed and one selected are kept when the tab is shown again for the same frames.
    const std::vector<std::string>& state = shown["RedrawnRegions state"];
    std::vector<std::string> stateRows;
    for (const std::string& line : withPrefix(state, "row\t"))
        stateRows.push_back(fieldsOf(line).at(1));
    EXPECT_EQ(stateRows, (std::vector<std::string>{ids[".rend"], ids[".rend.update"]})) << both;
    EXPECT_EQ(withPrefix(state, "selected\t"), std::vector<std::string>{ids[".rend.update"]}) << both;

    // Without a stage size nothing is scaled, and the tree stays.
    const std::vector<std::string>& bare = shown["RedrawnRegions no stage"];
    const std::vector<double> unscaled = numbersOf(bare, "mapping");
    ASSERT_EQ(unscaled.size(), 3u) << both;
    EXPECT_EQ(unscaled[2], 0) << both;
    EXPECT_FALSE(withPrefix(bare, "row\t").empty()) << both;
}

}
