// A trace file's marker texts: one dense index per distinct key, in order of first use, kept as the table grows.
#include "telemetry/capture/browser/TraceMarkerTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

TEST(TraceMarkerTexts, EachKeyKeepsTheIndexOfItsFirstUseThroughTheTablesGrowth)
{
    StringPool events;
    TraceMarkerTexts markers(events);
    // Keys that differ in one field only, enough of them to grow the table several times.
    std::vector<TraceEvent> keys;
    for (uint32_t n = 0; n < 3000; ++n) {
        TraceEvent event;
        event.cat = internString(events, "cat");
        event.ph = internString(events, "X");
        event.name = internString(events, "name");
        event.id = internString(events, "id");
        event.args.name = internString(events, "step");
        uint32_t* const fields[] = {&event.cat, &event.ph, &event.name, &event.id, &event.args.name};
        *fields[n % 5] = internString(events, "v" + std::to_string(n));
        keys.push_back(event);
    }
    for (uint32_t n = 0; n < keys.size(); ++n)
        ASSERT_EQ(markers.indexOf(keys[n]), n);
    for (uint32_t n = 0; n < keys.size(); ++n) {
        ASSERT_EQ(markers.indexOf(keys[n]), n);
        const std::string text(markers.text(n).text);
        EXPECT_NE(text.find("v" + std::to_string(n)), std::string::npos) << text;
        EXPECT_EQ(markers.text(n).hash, stringHash(text));
    }
}

}
}
