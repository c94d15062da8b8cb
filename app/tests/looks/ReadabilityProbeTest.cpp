// Texts the program draws over its fills, read in grabs of the window under a private X server at the darkest and the
// lightest brightness: every text of every panel, each panel in front in turn over a capture that fills them, of
// the trees and the find bar while it finds, and of the dialogs, stands out from its fill.
#include "app/tests/support/OutputLines.h"
#include "app/tests/support/ProbeRun.h"
#include "app/tests/support/TextContrast.h"
#include "telemetry/queries/tests/support/QueryFixtureStream.h"

#include <gtest/gtest.h>

#include <QImage>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using telemetry::testing::DumpOutcome;
using telemetry::testing::TimedStream;

// Twelve frames of 33,333 us at their declared rate, each with script time holding samples and allocations, traces
// and a redrawn region, so that the trees, the log and the regions have rows; a movie of a web domain, which the
// session list shows.
std::vector<uint8_t> framesStream()
{
    TimedStream s;
    s.value(".qvx.name").string("hud.qvx");
    s.value(".qvx.globalobject").string("http://games.nerval.test/hud.qvx");
    s.value(".qvx.vm").integer(3);
    s.value(".sampler.methodNameMap").byteArray({'h', 'u', 'd', ':', ':', 't', 'i', 'c', 'k', 0, 'h', 'u', 'd', ':', ':',
        'p', 'a', 'i', 'n', 't', 0});
    s.value(".qvx.width").integer(400);
    s.value(".qvx.height").integer(300);
    int32_t id = 1;
    for (uint64_t frame = 0; frame < 12; ++frame) {
        const uint64_t start = frame * 33333;
        s.startFrame(start);
        if (frame == 0)
            s.value(".qvx.rate").integer(33333);
        s.span("game.update", start + 1000, start + 6000);
        s.sample(start + 2000, {1});
        s.sample(start + 4000, {2, 1});
        s.allocate(start + 3000, id++, 64, "Glyph");
        s.span(".zq.tick", start + 7000, start + 9000);
        s.value(".trace").string("frame " + std::to_string(frame) + " ticked");
        s.value(".mem.used").integer(5000 + 100 * static_cast<int64_t>(frame));
        s.spanValue(".rend.update", start + 10000, start + 10500)
            .object(".region", {"xmin", "xmax", "ymin", "ymax", "name", "symbolname", "modified"})
            .integer(10).integer(110).integer(20).integer(80).string("panel").string("Hud").boolean(true);
        s.span(".rend", start + 9900, start + 11000);
    }
    s.startFrame(12 * 33333);
    s.mark(".enter", 12 * 33333 + 1000);
    return s.take();
}

struct Drawn {
    std::string grab, text;
    QRect box;  // in the grab's pixels
    QColor colour;
};

struct Panel {
    std::string tab;
    QRect rect;  // in client coordinates
};

// The drawn colour laid over the fill as the painter lays it.
QColor over(const QColor& ink, const QColor& fill)
{
    const double a = ink.alphaF();
    return QColor::fromRgbF(static_cast<float>(ink.redF() * a + fill.redF() * (1 - a)),
                            static_cast<float>(ink.greenF() * a + fill.greenF() * (1 - a)),
                            static_cast<float>(ink.blueF() * a + fill.blueF() * (1 - a)));
}

// The tab a text lies in: the smallest shown in the grab that holds its middle; "window" for none.
std::string tabOf(const std::vector<Panel>& panels, const QPoint& middle)
{
    const Panel* found = nullptr;
    for (const Panel& panel : panels)
        if (panel.rect.contains(middle) && (!found || panel.rect.width() * panel.rect.height() <
                                                          found->rect.width() * found->rect.height()))
            found = &panel;
    return found ? found->tab : "window";
}

TEST(ReadabilityProbe, EveryTextOfEveryPanelStandsOutFromItsFillAtEachBrightness)
{
    const auto capture = telemetry::testing::writeStream("readability.bin", framesStream());
    for (const char* brightness : {"0", "1"}) {
        const DumpOutcome run = app::testing::runProbeScript(std::string(TEST_ROOT) + "/statistics/ReadabilityProbe.lua",
                                                             capture.string(), {"--brightness", brightness});
        if (run.status == 77)
            GTEST_SKIP() << run.err;
        ASSERT_EQ(run.status, 0) << run.out << run.err;

        QSize client;
        // The client areas of the views of dialogs, which grab their own window.
        std::map<std::string, QSize> windows;
        std::map<std::string, std::string> grabs;
        std::map<std::string, std::vector<Panel>> shown;
        std::vector<Drawn> texts;
        for (const std::string& line : app::testing::linesOf(run.out)) {
            const std::vector<std::string> f = app::testing::split(line, ' ', 11);
            if (f.size() == 3 && f[0] == "client") {
                client = QSize(std::stoi(f[1]), std::stoi(f[2]));
            } else if (f.size() == 4 && f[0] == "window") {
                windows[f[1]] = QSize(std::stoi(f[2]), std::stoi(f[3]));
            } else if (f.size() == 3 && f[0] == "grab") {
                grabs[f[1]] = f[2];
            } else if (f.size() == 7 && f[0] == "panel") {
                shown[f[1]].push_back({f[2], QRect(std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]))});
            } else if (f.size() == 11 && f[0] == "text") {
                texts.push_back({f[1], f[10], QRect(std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5])),
                                 QColor(std::stoi(f[6]), std::stoi(f[7]), std::stoi(f[8]), std::stoi(f[9]))});
            }
        }
        // Sixteen panels in front in turn, five trees with found rows, the find bar finding none twice, the browser
        // connection dialog listing pages, listing none and reaching none, two pages of the Preferences dialog.
        ASSERT_EQ(grabs.size(), 28u) << run.out;

        // Each text once, however many grabs show it.
        std::set<std::tuple<std::string, int, int, QRgb>> read;
        std::map<std::string, int> inTab;
        std::map<std::string, QImage> pictures;
        for (const Drawn& drawn : texts) {
            QImage& picture = pictures[drawn.grab];
            if (picture.isNull())
                picture = QImage(QString::fromStdString(grabs[drawn.grab]));
            ASSERT_FALSE(picture.isNull()) << grabs[drawn.grab];
            // The grab holds the whole window: the client area lies at its bottom right, under the menu bar.
            const auto window = windows.find(drawn.grab);
            const QSize area = window == windows.end() ? client : window->second;
            const QPoint offset(picture.width() - area.width(), picture.height() - area.height());
            const std::string tab = tabOf(shown[drawn.grab], drawn.box.center() - offset);
            ++inTab[tab];
            if (!read.insert({drawn.text, drawn.box.x(), drawn.box.y(), drawn.colour.rgba()}).second)
                continue;
            const QColor fill = app::testing::textOnFill(picture, drawn.box).fill;
            const QColor ink = over(drawn.colour, fill);
            EXPECT_GE(app::testing::contrast(ink, fill), 4.5)
                << tab << " \"" << drawn.text << "\" at brightness " << brightness << ": " << ink.name().toStdString()
                << " on " << fill.name().toStdString();
        }
        for (const auto& [view, panels] : shown)
            for (const Panel& panel : panels)
                EXPECT_GT(inTab[panel.tab], 0) << panel.tab << " drew no text at brightness " << brightness;
    }
}

}
