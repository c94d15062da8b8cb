// The Frame Timeline in the program under a private X server over a capture of frames with known times per category:
// the probe's tooltips beside telemetry-script's frame statistics, the grabbed columns' colours and heights, the
// selection band, the ruler's labels in both contents chosen through its menu, and a click and a key selecting.
#include "app/tests/support/OutputLines.h"
#include "app/tests/support/ProbeCapture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace app::testing;
using telemetry::testing::DumpOutcome;
using telemetry::testing::TimedStream;

constexpr int kFrames = 200;
constexpr int32_t kFrameInterval = 33333;  // microseconds: 30 frames a second

// Frames of 20 to 27.5 ms of a movie requesting 30 a second: spans of rendering, network and script time of known
// lengths, a mouse event every third frame, and the process's CPU use.
std::vector<uint8_t> timelineStream()
{
    return categoryFrames(kFrames, kFrameInterval, [](int k, SpanRow& row, TimedStream& s) {
        row.add(".zq.tick", 3000);
        if (k % 3 == 0)
            row.add(".player.mouse.down", 200);
        s.value(".player.cpu").number(0.2 + k % 4 * 0.1);
        return uint64_t(20000 + k % 4 * 2500);
    });
}

struct Segment {
    std::string name;
    double amount;
    std::string text;
};

struct Frame {
    double start = 0, total = 0, cpu = 0;
    std::vector<Segment> segments;  // from the bottom of the stack
};

std::map<int, Frame> expectedFrames(const std::string& out)
{
    std::map<int, Frame> frames;
    for (const std::string& line : linesOf(out)) {
        const std::vector<std::string> f = split(line, '\t');
        if (f.size() == 5 && f[0] == "frame")
            frames[std::stoi(f[1])] = {std::stod(f[2]), std::stod(f[3]), std::stod(f[4]), {}};
        else if (f.size() == 5 && f[0] == "value")
            frames[std::stoi(f[1])].segments.push_back({f[2], std::stod(f[3]), f[4]});
    }
    return frames;
}

struct Probed {
    int first = 0, last = 0, position = 0, height = 0, selectedFrom = 0, selectedTo = 0;
    int left = 0, top = 0, clientWidth = 0, clientHeight = 0;
    std::map<std::string, QColor> colours;
    QColor background;
    std::vector<std::pair<int, std::string>> tooltips;  // frame, "ID TEXT" of the second look at each hover
    std::map<std::string, std::set<std::string>> rulerLabels;
    std::map<std::string, std::string> buttons;
    std::map<std::string, std::pair<int, int>> buttonPoints;  // a point inside each button's left cap
    std::vector<int> keys;
};

QColor colourOf(const std::string& text)
{
    std::istringstream in(text);
    int r = 0, g = 0, b = 0;
    in >> r >> g >> b;
    return QColor(r, g, b);
}

Probed probed(const std::string& out)
{
    Probed p;
    int hovered = 0;
    std::string ruler;
    for (const std::string& line : linesOf(out)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "client") {
            in >> p.clientWidth >> p.clientHeight;
        } else if (word == "view") {
            in >> p.first >> p.last >> p.position >> p.height;
        } else if (startsWith(line, "rect activity/chartView ")) {
            std::string id;
            double l = 0, t = 0;
            in >> id >> l >> t;
            p.left = int(l), p.top = int(t);
        } else if (word == "colour") {
            const std::vector<std::string> f = split(line.substr(7), '\t');
            p.colours[f[0]] = colourOf(f[1]);
        } else if (word == "background") {
            p.background = colourOf(line.substr(11));
        } else if (word == "selected") {
            in >> p.selectedFrom >> p.selectedTo;
        } else if (word == "hover") {
            in >> hovered;
            p.tooltips.emplace_back(hovered, "");
        } else if (word == "tooltip" && !p.tooltips.empty()) {
            p.tooltips.back().second = line.substr(8);
        } else if (word == "ruler") {
            in >> ruler;
        } else if (!ruler.empty() && startsWith(line, "drawn ruler/rulerView ")) {
            p.rulerLabels[ruler].insert(line.substr(22));
        } else if (word == "button") {
            std::string id, state;
            double l = 0, t = 0, w = 0, h = 0;
            in >> id >> state >> l >> t >> w >> h;
            p.buttons[id] = state;
            p.buttonPoints[id] = {int(l) + 3, int(t + h / 2)};
        } else if (word == "keys") {
            for (int value = 0; in >> value;)
                p.keys.push_back(value);
        }
    }
    return p;
}

bool near(const QColor& a, const QColor& b, int tolerance = 4)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor& c) { return c.name().toStdString(); }

// "M:SS" of whole seconds under ten minutes, as the ruler labels them.
std::string secondsLabel(int seconds)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

class TimelineProbe : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        capture_ = telemetry::testing::writeStream("timeline.bin", timelineStream());
        expected_ = runExpectation(capture_, std::string(TIMELINE_FIXTURES) + "/expectedFrames.lua");
        picture_ = fs::temp_directory_path() / "timeline-probe.png";
        ::setenv("TIMELINE_PROBE_PICTURE", picture_.c_str(), 1);
        probe_ = runProbe("timeline/ColumnsProbe.lua", capture_);
    }

    void SetUp() override
    {
        if (probe_.status == 77)
            GTEST_SKIP() << probe_.err;
        ASSERT_EQ(expected_.status, 0) << expected_.out << expected_.err;
        ASSERT_EQ(probe_.status, 0) << probe_.out << probe_.err;
        frames_ = expectedFrames(expected_.out);
        p_ = probed(probe_.out);
        ASSERT_GT(p_.last, p_.first) << probe_.out;
        ASSERT_GT(p_.height, 40) << probe_.out;
    }

    // A pixel of the grab at a point of the main window's client area: the grab holds the whole window, the client
    // area at its bottom right, below the menu bar.
    QColor clientPixel(const QImage& image, int x, int y) const
    {
        return image.pixelColor(x + image.width() - p_.clientWidth, y + image.height() - p_.clientHeight);
    }

    static fs::path capture_, picture_;
    static DumpOutcome expected_, probe_;
    std::map<int, Frame> frames_;
    Probed p_;
};

fs::path TimelineProbe::capture_, TimelineProbe::picture_;
DumpOutcome TimelineProbe::expected_, TimelineProbe::probe_;

// One run of the probe (it takes a while under the sanitizers) for all the checks.
TEST_F(TimelineProbe, ShowsTheFramesAsTheQueriesGiveThem)
{
    {
        SCOPED_TRACE("the tooltips");
        int segments = 0, budgets = 0, events = 0;
        for (const auto& [frame, tooltip] : p_.tooltips) {
            const Frame& expected = frames_[frame];
            if (startsWith(tooltip, "activity/selectionView Budget: ")) {
                EXPECT_TRUE(startsWith(tooltip, "activity/selectionView Budget: 30.0 fps = ")) << tooltip;
                ++budgets;
            } else if (startsWith(tooltip, "activity/selectionView ")) {
                const std::string text = tooltip.substr(23);
                bool found = false;
                for (const Segment& segment : expected.segments)
                    found = found || segment.text == text;
                EXPECT_TRUE(found) << "frame " << frame << ": " << text << "\n" << expected_.out;
                ++segments;
            } else if (startsWith(tooltip, "cpu/selectionView ")) {
                const long percent = std::lround(expected.cpu / 100);
                EXPECT_EQ(tooltip, "cpu/selectionView CPU Usage: " + std::to_string(percent) + "%");
            } else if (startsWith(tooltip, "event/selectionView ")) {
                events += tooltip.size() > 20;
            } else if (startsWith(tooltip, "event/trackLabels ")) {
                EXPECT_EQ(tooltip, "event/trackLabels Mouse Events");
            }
        }
        EXPECT_GE(segments, 9) << probe_.out;
        EXPECT_EQ(budgets, 1) << probe_.out;
        EXPECT_GE(events, 1) << "a frame's mouse event\n" << probe_.out;
    }
    {
        SCOPED_TRACE("the columns");
        const QImage image(QString::fromStdString(picture_.string()));
        ASSERT_FALSE(image.isNull()) << picture_;
        // The frame-time scale of a 30 fps movie: its frame time in the middle of the strip.
        const double middle = kFrameInterval;
        const int h = p_.height;
        const auto y = [&](double value) { return int(std::floor(h - value * h / (2 * middle))) - 1; };
        const auto pixel = [&](int frame, int row) {
            return clientPixel(image, p_.left + (frame - p_.position) * 6 + 3, p_.top + row);
        };
        for (int frame : {p_.last - 3, p_.last - 1, p_.last}) {
            const Frame& expected = frames_[frame];
            ASSERT_FALSE(expected.segments.empty()) << frame;
            double bottom = 0;
            for (const Segment& segment : expected.segments) {
                const int y0 = y(bottom), y1 = y(bottom + segment.amount);
                bottom += segment.amount;
                if (y0 - y1 < 4)
                    continue;
                ASSERT_EQ(p_.colours.count(segment.name), 1u) << segment.name;
                const QColor seen = pixel(frame, (y0 + y1) / 2);
                EXPECT_TRUE(near(seen, p_.colours[segment.name]))
                    << "frame " << frame << " " << segment.name << ": " << describe(seen) << " at " << (y0 + y1) / 2;
            }
            const int top = y(expected.total);
            EXPECT_TRUE(near(pixel(frame, top - 3), p_.background, 1)) << "above frame " << frame << " at " << top;
            EXPECT_FALSE(near(pixel(frame, top + 1), p_.background, 1)) << "frame " << frame << "'s bar at " << top;
        }
        // The band lightens the selected columns above their bars; columns beside it keep the background.
        for (int frame = p_.selectedFrom - 1; frame <= p_.selectedTo + 1; ++frame) {
            const QColor seen = pixel(frame, 20);
            const bool selected = frame >= p_.selectedFrom && frame <= p_.selectedTo;
            EXPECT_EQ(near(seen, p_.background, 1), !selected) << "frame " << frame << ": " << describe(seen);
            if (selected) {
                EXPECT_GT(seen.lightness(), p_.background.lightness()) << frame;
            }
        }
    }
    {
        SCOPED_TRACE("the ruler");
        std::set<std::string> numbers;
        for (int frame = p_.first; frame <= p_.last; ++frame)
            if (frame == 1 || frame % 10 == 0)
                numbers.insert(std::to_string(frame));
        EXPECT_EQ(p_.rulerLabels["frame"], numbers) << probe_.out;

        // Whole seconds after the first frame's start (rounded down to a tenth) within the frames in view.
        const double launch = std::floor(frames_[1].start / 1e5) * 1e5;
        const double from = std::floor(frames_[p_.first].start / 1e5) * 1e5;
        const double to = frames_[p_.last].start + frames_[p_.last].total;
        std::set<std::string> seconds;
        for (int second = 0; launch + second * 1e6 < to; ++second)
            if (launch + second * 1e6 >= from)
                seconds.insert(secondsLabel(second));
        ASSERT_FALSE(seconds.empty());
        EXPECT_EQ(p_.rulerLabels["time"], seconds) << probe_.out;
    }
    {
        SCOPED_TRACE("the selection bar and the keys");
        const std::map<std::string, std::string> states = {
            {"time", "down"}, {"cpu", "down"}, {"memory", "up"}, {"events", "down"}};
        EXPECT_EQ(p_.buttons, states) << probe_.out;
        // A button that is on is lit: lighter than every button that is off.
        const QImage image(QString::fromStdString(picture_.string()));
        ASSERT_FALSE(image.isNull()) << picture_;
        const auto lightness = [&](const std::string& id) {
            const auto [x, y] = p_.buttonPoints[id];
            return clientPixel(image, x, y).lightness();
        };
        for (const char* on : {"time", "cpu", "events"})
            EXPECT_GT(lightness(on), lightness("memory") + 20) << on;
        ASSERT_EQ(p_.keys.size(), 3u) << probe_.out;
        EXPECT_EQ(p_.keys[1], p_.keys[0] + 1);
        EXPECT_EQ(p_.keys[2], p_.keys[0] + 1);
    }
}

}
