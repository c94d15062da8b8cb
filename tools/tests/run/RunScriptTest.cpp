// tools/run.sh and tools/build.sh in a stand-in checkout of the test's own: its set-up does nothing, and a fake cmake
// on PATH builds a tree into a program that prints its PELISCA_PORT and arguments. The --port values run.sh refuses,
// and two starts at once on a tree that needs building: the second waits for the first's build, told once.
#include "platform/testenv/RunProgram.h"
#include "tools/tests/support/ScriptFiles.h"

#include <gtest/gtest.h>

#include <boost/process.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace bp = boost::process;
namespace fs = std::filesystem;
using tools::testing::countOf;
using tools::testing::eventually;
using tools::testing::writeScript;
using platform::testenv::readText;

const char* const told = "build.sh: another build of ";

// The checkout: the real run.sh and build.sh, a set-up that does nothing, and on PATH a cmake whose configure writes
// the tree's build.ninja and whose build of a tree without its program logs "build", then waits for the file `go`
// before it writes the program. A build that finds another one under way in its tree fails as a half-written tree
// makes the linker fail, and logs "overlap".
class Checkout {
public:
    explicit Checkout(const fs::path& folder) : folder_(folder)
    {
        fs::create_directories(folder / "tools");
        fs::create_directories(folder / "fake");
        fs::copy_file(RUN_SCRIPT, folder / "tools/run.sh");
        fs::copy_file(BUILD_SCRIPT, folder / "tools/build.sh");
        writeScript(folder / "tools/setup.sh", "echo 'setup: ready'\n");
        const std::string log = builds().string();
        const std::string go = release().string();
        writeScript(folder / "fake/cmake",
                    "if [ \"$1\" != --build ]; then\n"
                    "  while [ \"$1\" != -B ]; do shift; done\n"
                    "  mkdir -p \"$2\" && : >\"$2/build.ninja\"\n"
                    "  exit 0\n"
                    "fi\n"
                    "tree=$2\n"
                    "[ -x \"$tree/bin/pelisca\" ] && exit 0\n"
                    "if [ -e \"$tree/building\" ]; then\n"
                    "  echo overlap >>'" + log + "'\n"
                    "  echo \"ld.lld: error: cannot open $tree/pelisca.o: No such file or directory\" >&2\n"
                    "  exit 1\n"
                    "fi\n"
                    ": >\"$tree/building\"\n"
                    "echo build >>'" + log + "'\n"
                    "until [ -e '" + go + "' ]; do sleep 0.02; done\n"
                    "mkdir -p \"$tree/bin\"\n"
                    "printf '#!/bin/sh\\necho \"PELISCA_PORT=$PELISCA_PORT $*\"\\n' >\"$tree/bin/pelisca.new\"\n"
                    "chmod +x \"$tree/bin/pelisca.new\" && mv \"$tree/bin/pelisca.new\" \"$tree/bin/pelisca\"\n"
                    "rm \"$tree/building\"\n");
    }

    fs::path runScript() const { return folder_ / "tools/run.sh"; }
    // Each build the fake cmake began ("build"), and each it found another under way for ("overlap").
    fs::path builds() const { return folder_ / "builds.log"; }
    // Lets a waiting build end.
    fs::path release() const { return folder_ / "go"; }

    bp::environment environment() const
    {
        bp::environment variables = boost::this_process::environment();
        variables["PATH"] = (folder_ / "fake").string() + ":" + variables["PATH"].to_string();
        variables.erase("PELISCA_PORT");
        return variables;
    }

private:
    fs::path folder_;
};

// One start of run.sh with the arguments, going on while the test looks at it; its output and errors go to files
// named after `files`.
class Start : public tools::testing::ScriptRun {
public:
    Start(const Checkout& checkout, const fs::path& files, std::vector<std::string> arguments)
        : ScriptRun(checkout.runScript(), std::move(arguments), checkout.environment(), files)
    {
    }
};

// Values past a port's range, however long, and signed ones are refused before anything is built, naming the option
// and the range; leading zeros are read as decimal and the program gets the port without them.
TEST(RunScript, TakesOnlyAPortFrom0To65535)
{
    const fs::path folder = fs::temp_directory_path() / "ports";
    const Checkout checkout(folder);
    std::ofstream(checkout.release());
    struct Case {
        const char* value;
        const char* port;  // nullptr: refused
    };
    const Case cases[] = {{"65536", nullptr}, {"79340", nullptr}, {"99999999999", nullptr},
                          {"99999999999999999999999", nullptr}, {"-1", nullptr}, {"007934", "7934"},
                          {"65535", "65535"}, {"0", "0"}};
    for (const Case& test : cases) {
        const std::string built = readText(checkout.builds());
        Start start(checkout, folder / test.value, {"--port", test.value, "first.kvl"});
        const int status = start.status();
        if (!test.port) {
            EXPECT_EQ(status, 2) << test.value << "\n" << start.out();
            EXPECT_EQ(start.errors(), std::string("run.sh: --port needs a port number from 0 to 65535, not '") +
                                          test.value + "'\n");
            EXPECT_EQ(readText(checkout.builds()), built) << test.value << ": built before the port was refused";
            continue;
        }
        EXPECT_EQ(status, 0) << test.value << "\n" << start.errors();
        EXPECT_EQ(start.out(), std::string("PELISCA_PORT=") + test.port + " first.kvl\n") << test.value;
    }
}

// The first start's build is held until the second start has either said that it waits or ended: the tree is built
// once, the second start never builds beside the first, and both start the program.
TEST(RunScript, TwoStartsAtOnceBuildTheTreeOnce)
{
    const fs::path folder = fs::temp_directory_path() / "together";
    const Checkout checkout(folder);
    Start first(checkout, folder / "first", {"--port", "0"});
    ASSERT_TRUE(eventually([&] { return readText(checkout.builds()) == "build\n" || !first.running(); }));
    ASSERT_TRUE(first.running()) << first.errors();

    Start second(checkout, folder / "second", {"--port", "0"});
    ASSERT_TRUE(eventually([&] { return second.errors().find(told) != std::string::npos || !second.running(); }));
    std::ofstream(checkout.release());

    EXPECT_EQ(first.status(), 0) << first.errors();
    EXPECT_EQ(second.status(), 0) << second.errors();
    EXPECT_EQ(readText(checkout.builds()), "build\n");
    EXPECT_EQ(countOf(second.errors(), told), 1u) << second.errors();
    EXPECT_EQ(countOf(first.errors(), told), 0u) << first.errors();
    EXPECT_EQ(first.out(), "PELISCA_PORT=0 \n");
    EXPECT_EQ(second.out(), "PELISCA_PORT=0 \n");
}

}
