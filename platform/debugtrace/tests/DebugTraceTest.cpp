// Debug trace: levels per category, the cached enabled state of a category, and the line format.
#include "platform/debugtrace/DebugTrace.h"

#include "platform/debugoutput/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests set levels and read them back, directly and through a category object that caches its
// state. Levels and the output handler are shared by the whole process, so each test uses category
// names of its own, and the second puts the default output back.
TEST(DebugTrace, CategoryIsEnabledUpToItsLevel)
{
    EXPECT_FALSE(platform::isTraceEnabled("test.Levels", 1));
    platform::setTraceLevel("test.Levels", 2);
    EXPECT_TRUE(platform::isTraceEnabled("test.Levels", 1));
    EXPECT_TRUE(platform::isTraceEnabled("test.Levels", 2));
    EXPECT_FALSE(platform::isTraceEnabled("test.Levels", 3));
    EXPECT_FALSE(platform::isTraceEnabled("test.Other", 1));
    platform::setTraceLevel("test.Levels", 0);
    EXPECT_FALSE(platform::isTraceEnabled("test.Levels", 1));
}

TEST(DebugTrace, CategoryFollowsLevelChangesAndWritesTaggedLines)
{
    std::vector<std::string> lines;
    platform::setDebugOutputHandler([&](std::string_view line) { lines.emplace_back(line); });
    platform::TraceCategory category("test.Query", 1);
    // This first call caches the disabled state, so the later true result shows that the moved
    // count forces a new lookup.
    EXPECT_FALSE(category.enabled());
    const uint32_t before = platform::traceChangeCount();
    platform::setTraceLevel("test.Query", 1);
    EXPECT_NE(platform::traceChangeCount(), before);
    EXPECT_TRUE(category.enabled());
    category.write("Incorrect data");
    // The handler refers to the local vector, so it is removed before an assertion can leave the
    // test.
    platform::setDebugOutputHandler({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].front(), '<');
    EXPECT_NE(lines[0].find("> <test.Query> <1> Incorrect data"), std::string::npos) << lines[0];
    // The text between the first angle brackets, such as 123 in "<123> <test.Query>", may hold
    // only digits.
    EXPECT_EQ(lines[0].substr(1, lines[0].find('>') - 1).find_first_not_of("0123456789"), std::string::npos);
}

}
