// Console log: entries end with "\r\n", survive concurrent writers, and errors carry a stack.
#include "platform/consolelog/ConsoleLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

// Outside the anonymous namespace: only exported functions are named.
namespace named_frames {

// Points the process-wide log at a file, writes entries and compares the bytes read back; the
// stack text is also checked directly. The fixture gives each of its tests an empty file and
// returns the log to standard error afterwards. The function below must keep a frame of its own,
// hence noinline, because a test expects its name in the first stack line.
__attribute__((noinline)) std::string stackTextFromNamedFrame()
{
    std::string text = platform::GetNativeStackText("Heading");
    asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
    return text;
}

}

namespace {

class ConsoleLogFile : public testing::Test {
protected:
    void SetUp() override
    {
        // TMPDIR must be set, as a path cannot be built from a null pointer.
        file_ = std::filesystem::path(std::getenv("TMPDIR")) / "console.log";
        // Must come before the log opens the file: entries are appended, so old ones would spoil
        // the comparison, and removing an open file would leave the log writing where contents()
        // cannot read.
        std::filesystem::remove(file_);
        platform::setConsoleLogFile(file_);
    }
    void TearDown() override { platform::setConsoleLogFile({}); }

    std::string contents() const
    {
        // The log still has the file open here; its entries are visible because each write ends
        // with a flush.
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path file_;
};

TEST_F(ConsoleLogFile, EachEntryEndsWithCarriageReturnLineFeed)
{
    platform::WriteConsoleLogLine("InitDNSService failed");
    platform::WriteConsoleLogLine("Net Service Error -65537");
    EXPECT_EQ(contents(), "InitDNSService failed\r\nNet Service Error -65537\r\n");
}

TEST_F(ConsoleLogFile, ConcurrentWritersNeverInterleaveWithinAnEntry)
{
    // All entries are alike, so the order of the threads does not matter, while a mixed entry
    // would put "\r\n" in the wrong place.
    const std::string entry(200, 'x');
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                platform::WriteConsoleLogLine(entry);
        });
    // The threads hold the entry by reference and the file is compared below, so all must have
    // finished first.
    for (auto& writer : writers)
        writer.join();

    std::string expected;
    for (int i = 0; i < 400; ++i)
        expected += entry + "\r\n";
    EXPECT_EQ(contents(), expected);
}

TEST(NativeStackText, HeadingThenOneIndentedLinePerFrameNamingTheFunctions)
{
    const std::string text = named_frames::stackTextFromNamedFrame();
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    ASSERT_EQ(text.rfind("Heading\r\n", 0), 0u);
    std::istringstream lines(text.substr(std::string("Heading\r\n").size()));
    std::vector<std::string> frames;
    // getline splits at "\n" and drops it, so each line keeps the "\r" checked below.
    for (std::string line; std::getline(lines, line);)
        frames.push_back(line);
    ASSERT_GE(frames.size(), 2u);
    for (const std::string& frame : frames) {
        EXPECT_EQ(frame.rfind("    ", 0), 0u) << frame;
        EXPECT_EQ(frame.back(), '\r') << frame;
    }
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Frames before the caller of GetNativeStackText are left out, so the named function comes
    // first.
    EXPECT_NE(frames[0].find("named_frames::stackTextFromNamedFrame"), std::string::npos) << frames[0];
    EXPECT_NE(frames[0].find("+0x"), std::string::npos) << frames[0];
    // The module is the file name of the running program, so this holds only while the test binary
    // is called platform_tests.
    EXPECT_NE(frames[0].find(" (platform_tests)\r"), std::string::npos) << frames[0];
}

TEST_F(ConsoleLogFile, ExceptionIsLoggedWithItsTextThenTheStack)
{
    const std::runtime_error error("decoder failed");
    platform::LogExceptionWithStack(&error);
    platform::LogExceptionWithStack(nullptr);

    const std::string text = contents();
    ASSERT_EQ(text.rfind("decoder failed\r\n", 0), 0u);
    const auto unknown = text.find("Unknown exception\r\n");
    ASSERT_NE(unknown, std::string::npos);
    // "decoder failed\r\n" is 16 bytes long; finding the second entry at exactly 16 would mean
    // nothing was written between them.
    EXPECT_GT(unknown, std::string("decoder failed\r\n").size()) << "no stack lines after the text";
}

}
