// The options description and the parse of one command line.
#include "app/core/CommandLine.h"

#include "app/core/DebugTrace.h"

#include "telemetry/capture/MainThreadPump.h"

#include <boost/program_options.hpp>

#include <algorithm>
#include <array>

namespace pelisca {

namespace po = boost::program_options;

namespace {

// Turns command line tokens into a map of options and answers questions about that map.
// ParseCommandlineArgs builds the description below for each call and stores the result, and the
// three query functions read it without changing it. They count an option as given only when its
// entry holds a value.
po::options_description Options()
{
    po::options_description options("Allowed options");
    options.add_options()
        ("inputfile", "File to open")
        ("testtype", po::value<std::string>(), "Run unit tests at given level")
        ("luacoverage", "To run Lua code coverage")
        ("reportToDB", po::value<std::string>(), "Report results to database")
        ("generateKnownGoods", "Generate known goods for unit tests")
        ("generateKVLs", "Generate KVLs for unit tests")
        ("logPerformance", "Capture and log performance results to 'logs' directory under 'tavrelTests' folder")
        ("killOnError", "Kill Pelisca in Unittest environment when exception an occurs")
        ("unittests", "Boot in Unit Test Environment")
        ("debugmenu", "Show Debug Menu")
        ("emailSuffix", po::value<std::string>(), "Suffix for full test suite results email")
        ("testsuite", po::value<std::string>(), "Name of the test suite to execute")
        ("testcase", po::value<std::string>(), "Execute the testcase with given ID")
        ("player", po::value<std::string>(),
         "Path to standalone player 'Vintar Player Standalone.app' or 'VintarPlayer.exe'")
        ("brightness", po::value<float>(), "UI brightness setting");
    return options;
}

// The library names the token with its dashes ("--outputroot"); the fatal names are bare.
std::string BareToken(std::string token)
{
    // "--outputroot" loses its first 2 characters. For a token of dashes only, the search finds
    // nothing and the minimum limits the erasing to the whole token, which leaves "".
    token.erase(0, std::min(token.find_first_not_of('-'), token.size()));
    return token;
}

bool IsFatalToken(const std::string& token)
{
    static const std::array<const char*, 4> fatal = {"testdataroot", "outputroot", "xmlOutput", "htmlOutput"};
    return std::find(fatal.begin(), fatal.end(), BareToken(token)) != fatal.end();
}

}

bool ParseCommandlineArgs(const std::vector<std::string>& tokens, po::variables_map& map)
{
    try {
        po::positional_options_description positional;
        // The -1 sets no limit on the number of positional tokens taken as inputfile.
        positional.add("inputfile", -1);
        // The map is filled in place, so what was stored before an exception stays there for the
        // caller.
        po::store(po::command_line_parser(tokens).options(Options()).positional(positional).run(), map);
        po::notify(map);
    } catch (const po::invalid_command_line_syntax& error) {
        Trace(error.what());
        telemetry::postTestException("Error in ParseCommandlineArgs");
        // This handler has to stand before the general one, which would otherwise take syntax
        // errors too and let the fatal tokens pass.
        return !IsFatalToken(error.tokens());
    } catch (const std::exception& error) {
        Trace(error.what());
    }
    return true;
}

// The name alone is not enough: a value that cannot be converted, as in "--brightness abc", can
// leave an entry without one. A flag such as "--unittests" does count, with "" as its text.
bool HasOption(const po::variables_map& map, const char* name)
{
    const auto found = map.find(name);
    return found != map.end() && !found->second.empty();
}

std::string OptionText(const po::variables_map& map, const char* name)
{
    if (!HasOption(map, name))
        return {};
    // The pointer form of the cast gives null for another type instead of throwing, so the float
    // of "brightness" comes back as "".
    const std::string* text = boost::any_cast<std::string>(&map[name].value());
    return text ? *text : std::string();
}

size_t CountOptions(const po::variables_map& map)
{
    return static_cast<size_t>(
        std::count_if(map.begin(), map.end(), [](const auto& entry) { return !entry.second.empty(); }));
}

}
