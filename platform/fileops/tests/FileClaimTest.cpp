// File claims between claims of one process and across processes, through a crash of the holder, and moves that
// never replace.
#include "platform/fileops/FileClaim.h"
#include "platform/fileops/FileMoves.h"
#include "platform/fileops/tests/support/ClaimingProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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

}
