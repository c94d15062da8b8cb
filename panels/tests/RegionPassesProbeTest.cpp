// The DisplayList Rendering tab in the program over a frame of three rendering passes inside one span, each holding
// one draw and ending with a screen: each pass counts its own draw, in the query's trees and in the panel's rows; the
// pass chosen is the item highlighted; no pass label lies over its stage; the category buttons' labels read.
#include "app/tests/support/OutputLines.h"
#include "app/tests/support/ProbeRun.h"
#include "app/tests/support/TextContrast.h"
#include "telemetry/queries/tests/support/QueryFixtureStream.h"
#include "tools/tests/support/DumpProgram.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using app::testing::linesOf;
using app::testing::sectionsOf;
using app::testing::split;
using telemetry::testing::DumpOutcome;
using telemetry::testing::NoltStreamEncoder;
using telemetry::testing::TimedStream;

const std::string kFixtures = PROFILER_FIXTURES;

NoltStreamEncoder& region(NoltStreamEncoder& value, const std::vector<int32_t>& r, const std::string& name)
{
    return value.object(".region", {"xmin", "xmax", "ymin", "ymax", "name", "symbolname", "modified"})
        .integer(r[0]).integer(r[1]).integer(r[2]).integer(r[3]).string(name).string("Hud").boolean(false);
}

// Three frames of 10,000 us on a 300 x 300 stage (frames 2 to 4 in the queries' numbering), each rendering inside one
// ".rend" span three passes: a region with one draw in it, then a screen marker.
std::vector<uint8_t> passesStream()
{
    const std::vector<std::vector<int32_t>> rects{{10, 110, 20, 80}, {120, 200, 50, 200}, {210, 290, 150, 290}};
    TimedStream s;
    s.value(".qvx.width").integer(300);
    s.value(".qvx.height").integer(300);
    for (uint64_t frame = 0; frame < 3; ++frame) {
        const uint64_t t = frame * 10000;
        s.startFrame(t);
        for (uint64_t pass = 0; pass < 3; ++pass) {
            const uint64_t at = t + 1000 + pass * 2000;
            s.span(".rend.draw", at + 100, at + 300);
            region(s.spanValue(".rend.update", at + 50, at + 400), rects[pass], "layer" + std::to_string(pass));
            s.mark(".rend.screen", at + 500);
        }
        s.span(".rend", t + 900, t + 8000);
    }
    s.startFrame(30000);
    s.startFrame(40000);
    s.mark(".enter", 50000);
    return s.take();
}

// The fields after "KEY " of the first line starting so.
std::vector<std::string> fieldsAfter(const std::vector<std::string>& lines, const std::string& key)
{
    for (const std::string& line : lines)
        if (line.rfind(key + " ", 0) == 0)
            return split(line.substr(key.size() + 1), ' ');
    return {};
}

// The fields of the lines starting with "KEY ", by their first field after the key.
std::map<std::string, std::vector<std::string>> keyed(const std::vector<std::string>& lines, const std::string& key)
{
    std::map<std::string, std::vector<std::string>> found;
    for (const std::string& line : lines) {
        std::vector<std::string> fields = split(line, ' ');
        if (fields.size() >= 2 && fields[0] == key)
            found[fields[1]] = std::vector<std::string>(fields.begin() + 2, fields.end());
    }
    return found;
}

// The window grabbed in the section and where the client area lies in it: at its bottom right, under the menu bar.
struct Grab {
    QImage window;
    QPoint client;
};

Grab grabOf(const std::vector<std::string>& section, const QSize& client)
{
    const std::vector<std::string> path = fieldsAfter(section, "grab");
    Grab grab{path.size() == 1 ? QImage(QString::fromStdString(path[0])) : QImage(), {}};
    grab.client = QPoint(grab.window.width() - client.width(), grab.window.height() - client.height());
    return grab;
}

QRect rectOf(const std::vector<std::string>& fields)
{
    return fields.size() == 4 ? QRect(std::stoi(fields[0]), std::stoi(fields[1]), std::stoi(fields[2]), std::stoi(fields[3]))
                              : QRect();
}

// The bounding box of the pure black pixels (a stage) inside the rectangle.
QRect blackBox(const QImage& picture, const QRect& rect)
{
    QRect box;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (picture.valid(x, y) && (picture.pixel(x, y) & 0xffffff) == 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

// How many grey pixels other than black (antialiased text over a stage) the rectangle holds.
int greysIn(const QImage& picture, const QRect& rect)
{
    int greys = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            greys += c.red() == c.green() && c.green() == c.blue() && c.red() > 0 ? 1 : 0;
        }
    return greys;
}

TEST(RegionPassesProbe, EachPassCountsItsDrawAndItsItemIsTheOneHighlighted)
{
    const auto capture = telemetry::testing::writeStream("regionpasses.bin", passesStream());
    const DumpOutcome expected =
        telemetry::testing::runProgram(TELEMETRY_SCRIPT, {"--app", capture.string(), kFixtures + "/expectedRegionPasses.lua"});
    ASSERT_EQ(expected.status, 0) << expected.out << expected.err;
    const DumpOutcome probe = app::testing::runProbeScript(kFixtures + "/regionPasses.lua", capture.string());
    if (probe.status == 77)
        GTEST_SKIP() << probe.err;
    ASSERT_EQ(probe.status, 0) << probe.out << probe.err;
    auto wanted = sectionsOf(expected.out), shown = sectionsOf(probe.out);
    const std::string both = "\nprobe:\n" + probe.out + "\ntelemetry-script:\n" + expected.out;

    // The query's trees: one draw in each pass, run once, and no node counted more often than it ran.
    for (const char* pass : {"RedrawnRegions 1", "RedrawnRegions 2", "RedrawnRegions 3"}) {
        int draws = 0;
        for (const std::string& line : wanted[pass]) {
            const std::vector<std::string> f = split(line, '\t');
            ASSERT_EQ(f.size(), 4u) << line;
            draws += f[2] == ".rend.draw" ? 1 : 0;
            EXPECT_EQ(f[3], "1") << pass << ": " << f[2] << both;
        }
        EXPECT_EQ(draws, 1) << pass << both;
        // The panel's rows name each node once: no name counts it again.
        for (const std::string& line : shown[pass])
            EXPECT_TRUE(line.rfind("row\t", 0) != 0 || line.find(" x ") == std::string::npos) << pass << ": " << line;
    }

    const std::vector<std::string> lines = linesOf(probe.out);
    const std::vector<std::string> client = fieldsAfter(lines, "client"), fill = fieldsAfter(lines, "selection");
    ASSERT_TRUE(client.size() == 2 && fill.size() == 3) << both;
    const QSize clientSize(std::stoi(client[0]), std::stoi(client[1]));
    const QColor selected(std::stoi(fill[0]), std::stoi(fill[1]), std::stoi(fill[2]));
    for (int pass = 1; pass <= 3; ++pass) {
        const std::vector<std::string>& section = shown["RedrawnRegions " + std::to_string(pass)];
        const Grab grab = grabOf(section, clientSize);
        ASSERT_FALSE(grab.window.isNull()) << both;
        for (const auto& [index, fields] : keyed(section, "item")) {
            const QRect item = rectOf(fields).translated(grab.client);
            // The chosen pass's item is filled as the trees fill their selected rows, the others not.
            const QColor inside = grab.window.pixelColor(item.left() + 5, item.top() + item.height() / 2);
            EXPECT_EQ(inside == selected, index == std::to_string(pass))
                << "pass " << pass << " shown, item " << index << ": " << inside.name().toStdString();
            // The item's stage lies clear of its labels.
            const QRect stage = blackBox(grab.window, item);
            ASSERT_FALSE(stage.isEmpty()) << "item " << index;
            EXPECT_EQ(greysIn(grab.window, stage), 0) << "item " << index << ": a label over the stage";
        }
    }

    // The category buttons' labels read over their faces.
    const std::vector<std::string>& bar = shown["RedrawnRegions bar"];
    const Grab grab = grabOf(bar, clientSize);
    ASSERT_FALSE(grab.window.isNull()) << both;
    const auto buttons = keyed(bar, "button");
    EXPECT_FALSE(buttons.empty()) << both;
    for (const auto& [id, fields] : buttons) {
        const app::testing::TextOnFill seen = app::testing::textOnFill(grab.window, rectOf(fields).translated(grab.client));
        EXPECT_GE(seen.ratio, 4.5) << id << ": " << seen.ink.name().toStdString() << " on "
                                   << seen.fill.name().toStdString();
    }
}

}
