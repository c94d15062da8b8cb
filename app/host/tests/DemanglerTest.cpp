// The demangler through the real c++filt, and when its child dies or hangs.
#include "app/host/Demangler.h"

#include "platform/environment/Environment.h"
#include "platform/subprocess/ProgramSearch.h"
#include "platform/subprocess/tests/ChildProcesses.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace pelisca::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using platform::testing::childProcesses;

// Each test starts the demangler's child process, sends names through DemangleBrisalName and
// checks both the answers and the list of child processes. Whenever no answer can be had, the
// expected result is the name itself. The tests are skipped without c++filt on the path, and
// TearDown runs even then, so no child is left for the next test.
class Demangler : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (platform::findProgramOnPath("c++filt").empty())
            GTEST_SKIP() << "no c++filt";
    }
    void TearDown() override { StopDemangler(); }
};

TEST_F(Demangler, NamesGoOneALineAndUnsafeNamesAreNotWritten)
{
    StartDemangler();
    ASSERT_TRUE(DemanglerRunning());
    EXPECT_EQ(DemangleBrisalName("_ZN3foo3barEv"), "foo::bar()");
    // Written as it is, this name would bring two answers to one question, and the next call would
    // read the second.
    EXPECT_EQ(DemangleBrisalName("_Z1fv\n_Z1hv"), "_Z1fv\n_Z1hv");
    EXPECT_EQ(DemangleBrisalName("_Z1gv"), "g()") << "no answer shifted by the line end";
    // The explicit length 7 keeps the zero byte and the "x" after it. 4096 characters is the
    // longest name written.
    const std::string withZero("_Z1fv\0x", 7), tooLong(4097, 'a'), longest(4096, 'a');
    EXPECT_EQ(DemangleBrisalName(withZero), withZero);
    EXPECT_EQ(DemangleBrisalName(tooLong), tooLong);
    EXPECT_EQ(DemangleBrisalName(longest), longest.substr(0, 999)) << "written: c++filt echoes what it does not know";
    EXPECT_EQ(DemangleBrisalName(std::string(1200, 'n')), std::string(999, 'n'));
    // The answer of 1200 characters was cut to 999; the other 201 must not turn up here.
    EXPECT_EQ(DemangleBrisalName("_Z1gv"), "g()") << "the rest of a long answer dropped";
    StartDemangler();
    EXPECT_EQ(childProcesses().size(), 1u) << "a new start ends the running child";
    StopDemangler();
    EXPECT_EQ(DemangleBrisalName("_Z1gv"), "_Z1gv");
    EXPECT_TRUE(childProcesses().empty());
}

TEST_F(Demangler, AKilledChildLeavesNamesUnchangedAndNoZombie)
{
    StartDemangler();
    const std::vector<ChildProcess> children = childProcesses();
    ASSERT_EQ(children.size(), 1u);
    ::kill(children[0].id, SIGKILL);
    // This call meets the dead child; the one at the end shows that later calls work with none
    // running.
    EXPECT_EQ(DemangleBrisalName("_Z1gv"), "_Z1gv");
    EXPECT_FALSE(DemanglerRunning());
    EXPECT_TRUE(childProcesses().empty());
    EXPECT_EQ(DemangleBrisalName("_Z1gv"), "_Z1gv");
}

TEST_F(Demangler, AChildThatDoesNotAnswerIsKilledAfterTwoSeconds)
{
    // TMPDIR must be set, since a path cannot be made from a null pointer.
    const fs::path folder = fs::path(std::getenv("TMPDIR")) / "fake-bin";
    fs::create_directories(folder);
    // exec puts sleep in the shell's place, so killing the child leaves no sleeping process
    // behind.
    std::ofstream(folder / "c++filt") << "#!/bin/sh\nexec sleep 60\n";
    fs::permissions(folder / "c++filt", fs::perms::owner_all);
    const std::optional<std::string> path = platform::environmentVariable("PATH");
    // The folder goes in front to be found first; the rest stays because the script needs sleep
    // from it.
    platform::setEnvironmentVariable("PATH", folder.string() + ":" + path.value_or(""));
    StartDemangler();
    // Restored before the assertion, which could leave the test early.
    platform::setEnvironmentVariable("PATH", path);
    ASSERT_TRUE(DemanglerRunning());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DemangleBrisalName("_Z1gv"), "_Z1gv");
    // Shows that the call waited and did not fail at once; there is no upper bound.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(DemanglerRunning());
    EXPECT_TRUE(childProcesses().empty());
}

}
}
