// Tests of the forest's text dump against small golden texts.
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace telemetry;
using telemetry::testing::readFixture;

namespace {

// Fills a forest with fixed names, times and values, then compares its whole dump with a literal
// or a fixture file, so a change of field order, spacing or line ends fails. The database owns the
// strings, rectangles and forest that a dump draws on. Names get their ids in the order they are
// first interned, which decides the order of a sorted dump.
class Dump : public ::testing::Test {
protected:
    uint32_t name(const char* text) { return internString(db.strings, text); }

    std::string dump(bool sorted, const std::string& lineEnd = "\n")
    {
        std::ostringstream out;
        forest.dumpMetricTree(out, lineEnd, false, sorted);
        return out.str();
    }

    // A frame with every node kind, times past 2^32 and a duration stored in milliseconds.
    void buildFrame()
    {
        // Interned ahead of the other names in the reverse of the order in which their nodes are
        // added, so sorting by id differs from insertion order.
        for (const char* early : {"ok", "ids", "dirty", "count"})
            name(early);
        RectangleRecord& r = db.rectangles.append();
        r = {-5, 640, 0, 480, name("stage"), name("Main"), 1, 77};
        // A rectangle node stores the row's index, and the row just appended is the last one.
        const uint32_t rectangle = db.rectangles.size() - 1;

        forest.openSpan(100, name("frame"), false);
        forest.addMarker(name("zz.marker"), 120);
        forest.addIntValue(name("count"), -5, 130);
        forest.openSpan(140, name("load"), true);
        forest.addDoubleValue(name("ratio"), 2.5, 140);
        // The text contains double quotes, the same character the dump puts around its strings.
        forest.addStringValue(name("file"), name("a \"b\".txt"), 150);
        forest.closeSpan(190);
        forest.addBoolValue(name("ok"), true, 200);
        forest.addRectangleValue(name("dirty"), rectangle, 210);
        forest.addUintArrayValue(name("ids"), 1, 220);
        // The duration is exactly 2^31 microseconds, the first that no longer fits as
        // microseconds; it is kept as 2147484 milliseconds.
        forest.closeSpan(100 + 2147483648u);
        // The frame is closed by now, so this is a second top-level node, and its start needs more
        // than 32 bits.
        forest.addMarker(name("later"), (uint64_t(1) << 32) + 7);
    }

    TelemetryDataBase db{0};
    MetricForest& forest = db.forest;
};

}

TEST_F(Dump, SpanWithOneMarker)
{
    forest.openSpan(100, name("f"), false);
    forest.addMarker(name("m"), 120);
    forest.closeSpan(150);
    // The given line end is used throughout, except that the break before the item count stays a
    // plain newline.
    EXPECT_EQ(dump(false, "\r\n"), "----- Metric Tree ------\r\n"
                                    "1 top level spans\r\n"
                                    "\r\n"
                                    "{n=\"f\",t=100,ty=\"SP\",dur=50,ch={\r\n"
                                    "\t{n=\"m\",t=120,ty=\"N\"},\r\n"
                                    "}},\r\n"
                                    "\n-----2 total items\r\n"
                                    "\r\n");
}

TEST_F(Dump, FrameInInsertionOrder)
{
    buildFrame();
    EXPECT_EQ(dump(false), readFixture("metric_tree.txt"));
}

TEST_F(Dump, FrameSortedByNameId)
{
    buildFrame();
    EXPECT_EQ(dump(true), readFixture("metric_tree_sorted.txt"));
}

TEST_F(Dump, DeepestNestingDumps)
{
    // The spans are left open, so the dump also has to cope with spans that have no end. The count
    // leaves out the reserved node 0.
    for (uint32_t i = 0; i < MetricForest::maxSpanDepth; ++i)
        forest.openSpan(i, name("deep"), false);
    const std::string text = dump(false);
    EXPECT_NE(text.find("\n-----8192 total items\n"), std::string::npos);
}
