// Texts the program draws over its fills, read in grabs of the window under a private X server at the darkest and the
// lightest brightness: the session strip's welcome link and the Summary's labels stand out from their fills.
#include "app/tests/support/OutputLines.h"
#include "app/tests/support/ProbeRun.h"
#include "app/tests/support/TextContrast.h"
#include "telemetry/queries/tests/support/QueryFixtureStream.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

namespace {

using telemetry::testing::DumpOutcome;
using telemetry::testing::TimedStream;

// Twelve frames of 33,333 us at their declared rate, each with a span of script time.
std::vector<uint8_t> framesStream()
{
    TimedStream s;
    for (uint64_t frame = 0; frame < 12; ++frame) {
        const uint64_t start = frame * 33333;
        s.startFrame(start);
        if (frame == 0)
            s.value(".qvx.rate").integer(33333);
        s.span(".zq.tick", start + 1000, start + 9000);
    }
    s.startFrame(12 * 33333);
    s.mark(".enter", 12 * 33333 + 1000);
    return s.take();
}

struct ShownText {
    std::string kind, id;
    QRect rect;  // in client coordinates
};

TEST(ReadabilityProbe, LinksAndSummaryLabelsStandOutFromTheirFillsAtEachBrightness)
{
    const auto capture = telemetry::testing::writeStream("readability.bin", framesStream());
    for (const char* brightness : {"0", "1"}) {
        const DumpOutcome run = app::testing::runProbeScript(std::string(TEST_ROOT) + "/statistics/ReadabilityProbe.lua",
                                                             capture.string(), {"--brightness", brightness});
        if (run.status == 77)
            GTEST_SKIP() << run.err;
        ASSERT_EQ(run.status, 0) << run.out << run.err;

        std::vector<ShownText> texts;
        QImage window;
        QSize client;
        for (const std::string& line : app::testing::linesOf(run.out)) {
            const std::vector<std::string> f = app::testing::split(line, ' ');
            if (f.size() == 7 && f[0] == "text")
                texts.push_back({f[1], f[2], QRect(std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]))});
            else if (f.size() == 3 && f[0] == "client")
                client = QSize(std::stoi(f[1]), std::stoi(f[2]));
            else if (f.size() == 2 && f[0] == "grab")
                window = QImage(QString::fromStdString(f[1]));
        }
        ASSERT_FALSE(window.isNull()) << run.out;
        ASSERT_EQ(texts.size(), 5u) << run.out;
        // The grab holds the whole window: the client area lies at its bottom right, under the menu bar.
        const QPoint offset(window.width() - client.width(), window.height() - client.height());
        for (const ShownText& text : texts) {
            const app::testing::TextOnFill seen = app::testing::textOnFill(window, text.rect.translated(offset));
            EXPECT_GE(seen.ratio, 4.5) << text.kind << " " << text.id << " at brightness " << brightness << ": "
                                       << seen.ink.name().toStdString() << " on " << seen.fill.name().toStdString();
        }
    }
}

}
