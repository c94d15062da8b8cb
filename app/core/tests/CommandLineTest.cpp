// The options as the program parses them: which are set, which errors end the start.
#include "app/core/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// Feeds token lists to the command-line parser and compares both its answer and the options left
// in the map. The two are judged apart because a start can go on although nothing was kept:
// "--testtype" without a value gives true and an empty set. SetOptions turns the map into the
// sorted names that the table lists.
struct ParseCase {
    const char* name;
    Tokens tokens;
    bool result;
    // The options given with a readable value, in the map's order.
    std::vector<std::string> set;
};

std::vector<std::string> SetOptions(const boost::program_options::variables_map& map)
{
    std::vector<std::string> names;
    // The map is ordered by name, so "--testtype", "--testsuite", "--testcase" come out as
    // testcase, testsuite, testtype. An entry may exist without a value, as the unreadable
    // brightness may, and is passed over.
    for (const auto& [name, value] : map)
        if (!value.empty())
            names.push_back(name);
    return names;
}

TEST(CommandLine, ParsesOrDropsAsTheLibraryStoredIt)
{
    const ParseCase cases[] = {
        {"nothing", {}, true, {}},
        {"a file alone", {"/data/My Files.kvl"}, true, {"inputfile"}},
        {"a file and a switch", {"--debugmenu", "a.kvl"}, true, {"debugmenu", "inputfile"}},
        {"test options", {"--testtype=smoke", "--testsuite", "Basic", "--testcase=12"}, true,
         {"testcase", "testsuite", "testtype"}},
        {"a fatal syntax error", {"--outputroot="}, false, {}},
        {"each fatal name", {"--htmlOutput="}, false, {}},
        {"a syntax error of another option starts", {"--testtype"}, true, {}},
        {"a switch with a value starts", {"--debugmenu=1"}, true, {}},
        {"an unknown option starts with nothing", {"--outputroot", "a.kvl"}, true, {}},
        {"a brightness that is no number is not set", {"--brightness=abc"}, true, {}},
        {"a second file keeps the first", {"a.kvl", "b.kvl"}, true, {"inputfile"}},
    };
    for (const ParseCase& test : cases) {
        // A new map for each case, so that no option stored by an earlier one is counted.
        boost::program_options::variables_map map;
        EXPECT_EQ(pelisca::ParseCommandlineArgs(test.tokens, map), test.result) << test.name;
        EXPECT_EQ(SetOptions(map), test.set) << test.name;
    }
}

TEST(CommandLine, GivesTheValuesAsText)
{
    boost::program_options::variables_map map;
    ASSERT_TRUE(pelisca::ParseCommandlineArgs({"My Files.kvl", "--brightness", "0.5", "--player=p"}, map));
    EXPECT_EQ(pelisca::OptionText(map, "inputfile"), "My Files.kvl");
    EXPECT_EQ(pelisca::OptionText(map, "player"), "p");
    EXPECT_EQ(pelisca::OptionText(map, "testtype"), "");
    EXPECT_FLOAT_EQ(map["brightness"].as<float>(), 0.5f);
    // The file, the brightness and the player; asking for the absent testtype above must not have
    // added a fourth.
    EXPECT_EQ(pelisca::CountOptions(map), 3u);
}

}
