// Piped children: start failures leave nothing open, reads gather pieces and keep deadlines, a dead child
// fails writes without ending this process, and every child is reaped.
#include "platform/subprocess/PipedSubprocess.h"
#include "platform/subprocess/tests/ChildProcesses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

namespace platform::testing {
namespace {

using namespace std::chrono_literals;

// Runs real children, mostly small shell scripts, and checks them from outside through /proc, by
// this process's open descriptors and its list of children. Both are facts of the whole process,
// so the tests need every earlier child to be reaped by the time its owner goes out of scope.
size_t openDescriptors()
{
    size_t count = 0;
    // The descriptor that the iteration itself opens is in every count, so it cancels out when two
    // are compared.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::unique_ptr<IPipedSubprocess> shell(const std::string& script)
{
    return CreatePipedSubprocess({"/bin/sh", "-c", script});
}

std::string readText(IPipedSubprocess& child, uint32_t count)
{
    std::string text(count, '\0');
    return child.Read(text.data(), count) ? text : "(failed)";
}

TEST(PipedSubprocess, AMissingProgramDoesNotStartAndLeavesNoDescriptor)
{
    const size_t before = openDescriptors();
    // A path that does not exist, an empty name and a folder each have to fail.
    for (const std::string program : {"/nonexistent/program", "", "/"}) {
        const auto child = CreatePipedSubprocess({program});
        EXPECT_FALSE(child->Start()) << program;
        char byte;
        EXPECT_FALSE(child->Read(&byte, 1));
        EXPECT_FALSE(child->Write("x", 1));
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(childProcesses().empty());
}

TEST(PipedSubprocess, AReadGathersPiecesAndEndsWithTheChildsOutput)
{
    // The pause splits the output into pieces of 4 and 6 bytes, so one system read would come back
    // short of the 10 wanted.
    const auto child = shell("printf abcd; sleep 0.2; printf efghij");
    ASSERT_TRUE(child->Start());
    EXPECT_EQ(readText(*child, 10), "abcdefghij");
    char zero = 0;
    // A read of no bytes succeeds even at the end of the output.
    EXPECT_TRUE(child->Read(&zero, 0));
    EXPECT_FALSE(child->Read(&zero, 1)) << "the child has ended";
}

TEST(PipedSubprocess, TheChildsErrorsGoToThisProcesssStandardError)
{
    ::testing::internal::CaptureStderr();
    {
        const auto child = shell("printf out; printf err >&2");
        ASSERT_TRUE(child->Start());
        EXPECT_EQ(readText(*child, 3), "out");
        char byte;
        // The output ends only when the shell does, so "err" has been written before the capture
        // is collected.
        EXPECT_FALSE(child->Read(&byte, 1));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "err");
}

TEST(PipedSubprocess, WritingToAnEndedChildFailsAndThisProcessGoesOn)
{
    const auto child = shell("exit 0");
    ASSERT_TRUE(child->Start());
    char byte;
    EXPECT_FALSE(child->Read(&byte, 1));
    // the end of its output may come before its input is released: wait until it is a zombie
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The empty test comes first, as it guards the index.
    while (childProcesses().empty() || childProcesses()[0].state != 'Z') {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(child->Write("lost", 4));
    // Getting as far as a second write shows that SIGPIPE did not end this process.
    EXPECT_FALSE(child->Write("lost", 4));
}

TEST(PipedSubprocess, AReadEndsAtItsDeadlineAndASilentChildIsKilledWhenDropped)
{
    // This child ends after one line but is not reaped while echo lives, hence the count of one
    // child further down.
    const auto echo = shell("read line; printf '%s\\n' \"$line\"");
    ASSERT_TRUE(echo->Start());
    ASSERT_TRUE(echo->Write("hello\n", 6));
    EXPECT_EQ(readText(*echo, 6), "hello\n");

    // exec puts sleep in the shell's place, so killing the one child leaves no sleeper behind.
    // sleep does not read its input, so closing the pipe alone would not end it.
    auto silent = shell("exec sleep 60");
    ASSERT_TRUE(silent->Start());
    char byte;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(silent->ReadBefore(&byte, 1, start + 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    silent.reset();
    ASSERT_EQ(childProcesses().size(), 1u) << "only the echoing child";

    silent = shell("exec sleep 60");
    ASSERT_TRUE(silent->Start());
    silent->Kill();
    EXPECT_FALSE(silent->Write("x", 1));
    // silent still exists here, so a count of one means that its killed child has been reaped
    // without waiting for the destructor.
    EXPECT_EQ(childProcesses().size(), 1u);
}

}
}
