// Process environment: set, read back, remove.
#include "platform/environment/Environment.h"

#include <gtest/gtest.h>

// Sets a variable to a value with a space, reads it back whole, then removes it and expects
// nullopt, leaving nothing behind for other tests.
TEST(Environment, VariablesAreSetReadAndRemoved)
{
    platform::setEnvironmentVariable("PROFILER_TEST_VARIABLE", std::string("a b"));
    EXPECT_EQ(platform::environmentVariable("PROFILER_TEST_VARIABLE"), "a b");
    platform::setEnvironmentVariable("PROFILER_TEST_VARIABLE", std::nullopt);
    EXPECT_EQ(platform::environmentVariable("PROFILER_TEST_VARIABLE"), std::nullopt);
}
