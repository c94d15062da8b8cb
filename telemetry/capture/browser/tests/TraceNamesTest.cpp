// A thread's run holds each marker name once, as interning its text anywhere else in the run finds it.
#include "telemetry/capture/browser/BrowserText.h"
#include "telemetry/capture/browser/TraceNames.h"

#include <gtest/gtest.h>

#include <string>

namespace telemetry::testing {
namespace {

TEST(TraceNames, AMarkerNameIsTheRunsOwnInternedTextCutToABrowserTextsLength)
{
    StringPool events;
    TraceMarkerTexts markers(events);
    StringPool run;
    TraceNames names(events, markers, run);
    const std::string longName(maxBrowserTextLength + 50, 'q');
    const struct {
        const char* name;
        std::string text;  // the marker text as the run keeps it
    } cases[] = {
        {"Paint", "layout.X.Paint.0x1.step"},
        {longName.c_str(), ("layout.X." + longName).substr(0, maxBrowserTextLength)},
    };
    for (const auto& c : cases) {
        TraceEvent event;
        event.cat = internString(events, "layout");
        event.ph = internString(events, "X");
        event.name = internString(events, c.name);
        event.id = internString(events, "0x1");
        event.args.name = internString(events, "step");
        const uint32_t name = names.markerName(event);
        const uint32_t count = run.count();
        EXPECT_EQ(internString(run, c.text), name);
        EXPECT_EQ(run.count(), count);
        EXPECT_EQ(names.markerName(event), name);
    }
}

}
}
