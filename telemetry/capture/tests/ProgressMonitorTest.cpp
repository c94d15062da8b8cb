// Sub-monitors map their progress into their parent's range and ask it whether to cancel.
#include "panels/NullProgressMonitorImpl.h"
#include "telemetry/capture/tests/support/RecordingProgressMonitor.h"

#include <gtest/gtest.h>

namespace telemetry::testing {
namespace {

TEST(ProgressMonitorTest, NestedSubMonitorsCoverTheirShareFromWhereTheParentStood)
{
    RecordingProgressMonitor top;
    // The order matters: a sub-monitor's range starts at the fraction its parent last reported, so
    // this comes before the half is made.
    top.reportProgress(0.25);
    const auto half = top.createSubMonitor(0.5);  // 0.25 to 0.75
    half->reportProgress(0.5);                     // 0.5
    const auto quarter = half->createSubMonitor(0.25);
    quarter->reportProgress(1.0);  // the half's 0.5 + 0.25 = 0.75, so 0.25 + 0.375
    // One entry per report, so making a sub-monitor adds none. These fractions are exact in
    // binary, which lets doubles be compared with ==.
    EXPECT_EQ(top.fractions, (std::vector<double>{0.25, 0.5, 0.625}));

    EXPECT_FALSE(quarter->isCanceled());
    // Set after both sub-monitors exist: the answer must be fetched through the half each time,
    // not copied at creation.
    top.canceled = true;
    EXPECT_TRUE(quarter->isCanceled());
}

TEST(ProgressMonitorTest, NullMonitorIsNeverCanceled)
{
    panels::NullProgressMonitorImpl monitor;
    // Even the null monitor must return a real sub-monitor, since it is dereferenced unchecked.
    const auto sub = monitor.createSubMonitor(0.5);
    sub->reportProgress(1.0);
    EXPECT_FALSE(sub->isCanceled());
    EXPECT_FALSE(monitor.isCanceled());
}

}
}
