// File claims between claims of one process and across processes, through a crash of the holder, and moves that
// never replace and never leave part of a file.
#include "platform/fileops/FileClaim.h"
#include "platform/fileops/FileMoves.h"
#include "platform/fileops/WholeCopy.h"
#include "platform/fileops/tests/support/ClaimingProcess.h"
#include "platform/fileops/tests/support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

class Claims : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::path(std::getenv("TMPDIR")) / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder_);
    }

    fs::path file(const std::string& name, const std::string& text)
    {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string readText(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every entry of the folder, hidden ones too.
    static std::vector<std::string> entriesOf(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path folder_;
};

TEST_F(Claims, AClaimKeepsOthersOutUntilItIsReleased)
{
    const fs::path capture = file("capture.kvl", "12345");
    std::error_code error = std::make_error_code(std::errc::io_error);
    platform::FileClaim first = platform::FileClaim::wait(capture, error);
    ASSERT_TRUE(first.held());
    EXPECT_FALSE(error);
    EXPECT_EQ(first.size(), 5u);
    EXPECT_FALSE(platform::FileClaim::tryTake(capture).held()) << "a second claim of the same process";
    first.release();
    EXPECT_TRUE(platform::FileClaim::tryTake(capture).held());
    EXPECT_FALSE(platform::FileClaim::tryTake(folder_ / "missing").held());
    EXPECT_FALSE(platform::FileClaim::wait(folder_ / "missing", error).held());
    EXPECT_EQ(error, std::errc::no_such_file_or_directory) << "the reason a claim cannot be taken";
    fs::create_symlink(capture, folder_ / "link");
    EXPECT_FALSE(platform::FileClaim::tryTake(folder_ / "link").held()) << "links are not followed";
}

TEST_F(Claims, AnotherProcessHoldsItsClaimUntilItEndsHoweverItEnds)
{
    const fs::path capture = file("capture.kvl", "bytes");
    platform::testing::ClaimingProcess other(capture);
    ASSERT_TRUE(other.held());
    EXPECT_FALSE(platform::FileClaim::tryTake(capture).held());
    fs::rename(capture, folder_ / "moved.kvl");
    EXPECT_FALSE(platform::FileClaim::tryTake(folder_ / "moved.kvl").held()) << "the claim goes with the file";
    other.kill();
    EXPECT_TRUE(platform::FileClaim::tryTake(folder_ / "moved.kvl").held());
}

TEST_F(Claims, MovesNeverReplaceAFile)
{
    const fs::path from = file("from", "new"), taken = file("taken", "old");
    std::error_code error;
    EXPECT_FALSE(platform::moveWithoutReplacing(from, taken, error));
    EXPECT_FALSE(error);
    EXPECT_EQ(readText(taken), "old");
    EXPECT_EQ(readText(from), "new");

    EXPECT_TRUE(platform::moveWithoutReplacing(from, folder_ / "free", error));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(readText(folder_ / "free"), "new");

    EXPECT_FALSE(platform::moveWithoutReplacing(folder_ / "gone", folder_ / "other", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

// A sparse file of 1 GiB moved to a file system of 64 KiB: refused at once, nothing written there, nothing left.
TEST_F(Claims, AMoveAcrossFileSystemsThatFailsLeavesNoPartOfTheFile)
{
    const platform::testing::SmallFileSystem small(folder_ / "small", 64 * 1024);
    if (!small.mounted())
        GTEST_SKIP() << "no right to mount a file system here";
    const fs::path big = file("big.kvl", "head");
    fs::resize_file(big, std::uintmax_t(1) << 30);
    const fs::path fits = file("fits.kvl", "small enough");
    std::error_code error;

    EXPECT_FALSE(platform::moveWithoutReplacing(big, small.path() / "big.kvl", error));
    EXPECT_EQ(error, std::errc::no_space_on_device);
    EXPECT_EQ(entriesOf(small.path()), std::vector<std::string>()) << "a part of the copy was left";
    EXPECT_EQ(fs::file_size(big), std::uintmax_t(1) << 30);

    EXPECT_TRUE(platform::moveWithoutReplacing(fits, small.path() / "fits.kvl", error)) << error.message();
    EXPECT_FALSE(fs::exists(fits));
    EXPECT_EQ(readText(small.path() / "fits.kvl"), "small enough");
    EXPECT_EQ(entriesOf(small.path()), std::vector<std::string>{"fits.kvl"});
}

// Where no file system can be mounted: a file size limit stops the copy instead of the room.
TEST_F(Claims, AWholeCopyTakesItsNameOnlyWhole)
{
    const fs::path source = file("source", std::string(256 * 1024, 'x'));
    const fs::path taken = file("taken", "old");
    const fs::path target = folder_ / "copies";
    fs::create_directory(target);
    std::error_code error;

    EXPECT_FALSE(platform::copyWhole(source, taken, error));
    EXPECT_FALSE(error);
    EXPECT_EQ(readText(taken), "old");

    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{64 * 1024, limit.rlim_max};
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool copied = platform::copyWhole(source, target / "copy", error);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(copied);
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(entriesOf(target), std::vector<std::string>());

    EXPECT_TRUE(platform::copyWhole(source, target / "copy", error)) << error.message();
    EXPECT_EQ(readText(target / "copy"), readText(source));
    EXPECT_EQ(entriesOf(target), std::vector<std::string>{"copy"});
}

}
