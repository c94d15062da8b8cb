// File claims between claims of one process and across processes, through a crash of the holder, and moves that
// never replace and never leave part of a file.
#include "platform/fileops/FileClaim.h"
#include "platform/fileops/FileMoves.h"
#include "platform/fileops/WholeCopy.h"
#include "platform/fileops/tests/support/ClaimingProcess.h"
#include "platform/fileops/tests/support/FileSizeLimit.h"
#include "platform/fileops/tests/support/OtherFileSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The wait status of a process that ran `work` under a file size limit whose signal ends it, as it ends a program that
// does not ignore it (without a core file).
int statusUnderFileSizeLimit(rlim_t bytes, const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        work();
        ::_exit(0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return status;
}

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

// A file moved to another file system under a file size limit it outgrows: whether the move fails there or the limit's
// signal ends the process part way, nothing is left on the other file system, under the file's name or any other, and
// the original stays whole. A file within the limit moves.
TEST_F(Claims, AMoveAcrossFileSystemsThatFailsLeavesNoPartOfTheFile)
{
    std::string bytes(256 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    const fs::path big = file("big.kvl", bytes);
    const rlim_t limit = 64 * 1024;

    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed by the limit's signal" : "failing at the limit");
        const platform::testing::OtherFileSystem other(folder_);
        if (other.path().empty())
            GTEST_SKIP() << "no other file system at hand";
        const fs::path to = other.path() / "big.kvl";
        if (killed) {
            const int status = statusUnderFileSizeLimit(limit, [&] {
                std::error_code ignored;
                platform::moveWithoutReplacing(big, to, ignored);
            });
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "wait status " << status;
        } else {
            std::error_code error;
            const platform::testing::FileSizeLimit small(limit);
            EXPECT_FALSE(platform::moveWithoutReplacing(big, to, error));
            EXPECT_EQ(error, std::errc::file_too_large) << error.message();
        }
        EXPECT_EQ(entriesOf(other.path()), std::vector<std::string>()) << "a part of the copy was left";
        EXPECT_EQ(readText(big), bytes);
    }

    const platform::testing::OtherFileSystem other(folder_);
    const fs::path fits = file("fits.kvl", "small enough");
    std::error_code error;
    EXPECT_TRUE(platform::moveWithoutReplacing(fits, other.path() / "fits.kvl", error)) << error.message();
    EXPECT_FALSE(fs::exists(fits));
    EXPECT_EQ(readText(other.path() / "fits.kvl"), "small enough");
    EXPECT_EQ(entriesOf(other.path()), std::vector<std::string>{"fits.kvl"});

    const fs::path same = file("fits.kvl", "another");
    EXPECT_FALSE(platform::moveWithoutReplacing(same, other.path() / "fits.kvl", error));
    EXPECT_FALSE(error) << "a taken name is no failure";
    EXPECT_EQ(readText(other.path() / "fits.kvl"), "small enough");
    EXPECT_EQ(readText(same), "another");
}

// Within one file system: a whole copy never replaces a file, and one stopped by a file size limit leaves nothing.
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

    bool copied = false;
    {
        const platform::testing::FileSizeLimit small(64 * 1024);
        copied = platform::copyWhole(source, target / "copy", error);
    }
    EXPECT_FALSE(copied);
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(entriesOf(target), std::vector<std::string>());

    EXPECT_TRUE(platform::copyWhole(source, target / "copy", error)) << error.message();
    EXPECT_EQ(readText(target / "copy"), readText(source));
    EXPECT_EQ(entriesOf(target), std::vector<std::string>{"copy"});
}

}
