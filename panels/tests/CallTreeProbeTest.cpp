// The call-tree panels in the program over a capture of spans of known names and times: each panel's rows beside
// telemetry-script's tree of the panel's query, Select All and Copy through their keys, and a find's colours.
#include "app/tests/support/ProbeRun.h"
#include "telemetry/queries/tests/support/QueryFixtureStream.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using telemetry::testing::DumpOutcome;
using telemetry::testing::TimedStream;

const std::string kFixtures = PROFILER_FIXTURES;

// Frames of 10,000 us (frame 2 onwards in the queries' numbering): the first with a nested span tree and small items
// (under 500 us), the second with part of it again, so that two frames aggregate.
std::vector<uint8_t> spanStream()
{
    TimedStream s;
    s.startFrame(0);
    s.span("Bitmap.fill", 2000, 3000);
    s.span("Sprite.draw", 1500, 4000);
    s.span("Text.layout", 4500, 6000);
    s.span("tick.small", 6100, 6400);
    s.span("Stage.render", 1000, 7000);
    s.span("Net.poll", 7500, 8700);
    s.span("idle", 8750, 9400);
    s.startFrame(10000);
    s.span("Sprite.draw", 11500, 13600);
    s.span("Stage.render", 11000, 14100);
    s.span("Net.poll", 15000, 15900);
    s.span("Net.poll", 21000, 21800);
    s.startFrame(30000);
    s.startFrame(40000);
    s.mark(".enter", 50000);
    return s.take();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

struct Panel {
    std::string rows;   // "row DEPTH NAME" per row
    std::string copy;   // the copy text of all the rows
    std::string label;  // the total-time label
};

// The probe's panels: their rows as depth and function cell, the copy text their cells make, and their label.
std::map<std::string, Panel> probedPanels(const std::string& out)
{
    std::map<std::string, Panel> panels;
    Panel* panel = nullptr;
    for (const std::string& line : linesOf(out)) {
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields[0] == "panel") {
            panel = &panels[fields[1] + " " + fields[2] + " " + fields[3]];
        } else if (panel && fields[0] == "row" && fields.size() >= 4) {
            // Span rows: value rows (markers, versions) have no times.
            if (!fields.back().empty())
                panel->rows += "row\t" + fields[1] + "\t" + fields[3] + "\n";
            if (!panel->copy.empty())
                panel->copy += "\n";
            const size_t cells = 4 + fields[1].size() + 1 + fields[2].size() + 1;
            panel->copy += std::string(2 * (std::stoul(fields[1]) - 1), ' ') + line.substr(cells);
        } else if (panel && fields[0] == "label") {
            panel->label = line;
            panel = nullptr;
        }
    }
    return panels;
}

std::map<std::string, std::string> expectedPanels(const std::string& out)
{
    std::map<std::string, std::string> panels;
    std::string* rows = nullptr;
    for (const std::string& line : linesOf(out)) {
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields[0] == "panel")
            rows = &panels[fields[1] + " " + fields[2] + " " + fields[3]];
        else if (rows && fields[0] == "row")
            *rows += line + "\n";
    }
    return panels;
}

// Between the lines "clip" and "endclip".
std::string clipboardOf(const std::string& out)
{
    const size_t start = out.find("\nclip\n");
    const size_t end = out.find("\nendclip\n");
    if (start == std::string::npos || end == std::string::npos || end < start + 6)
        return {};
    return out.substr(start + 6, end - start - 6);
}

TEST(CallTreeProbe, PanelsShowTheirQueriesTreesCopyTheirRowsAndColourAFind)
{
    const fs::path capture = telemetry::testing::writeStream("spans.bin", spanStream());
    const DumpOutcome expected = telemetry::testing::runProgram(
        TELEMETRY_SCRIPT, {"--app", capture.string(), kFixtures + "/expectedRows.lua"});
    ASSERT_EQ(expected.status, 0) << expected.out << expected.err;
    const std::map<std::string, std::string> trees = expectedPanels(expected.out);
    ASSERT_EQ(trees.size(), 3u) << expected.out;

    const DumpOutcome probe = app::testing::runProbeScript(kFixtures + "/panelRows.lua", capture.string());
    if (probe.status == 77)
        GTEST_SKIP() << probe.err;
    ASSERT_EQ(probe.status, 0) << probe.out << probe.err;
    const std::map<std::string, Panel> panels = probedPanels(probe.out);
    for (const auto& [panel, rows] : trees) {
        ASSERT_EQ(panels.count(panel), 1u) << panel << "\n" << probe.out;
        EXPECT_EQ(panels.at(panel).rows, rows) << panel << "\n" << probe.out << "\ntelemetry-script:\n" << expected.out;
        EXPECT_NE(panels.at(panel).label.find("Active Time  "), std::string::npos) << panels.at(panel).label;
    }
    EXPECT_NE(trees.at("MetricSequence 2 2").find("\tidle\n"), std::string::npos) << "a name without a dot";
    EXPECT_EQ(trees.at("MetricSequence 2 2").find("tick.small"), std::string::npos) << "a small item";

    const std::string clip = clipboardOf(probe.out);
    if (clip == "(nothing)")
        GTEST_SKIP() << "no clipboard reader (xclip)";
    EXPECT_EQ(clip, panels.at("Tracer 3 3").copy) << probe.out;

    EXPECT_NE(probe.out.find("\nfind\tsPrItE\t1\n"), std::string::npos) << probe.out;
    for (const std::string& line : linesOf(probe.out)) {
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields[0] != "colour")
            continue;
        const bool matches = fields[3].find("Sprite") != std::string::npos;
        EXPECT_EQ(fields[2], matches ? "0" : "1") << line;
    }
}

}
