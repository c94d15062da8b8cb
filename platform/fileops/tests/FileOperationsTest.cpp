// System file operations on the real file system.
#include "platform/fileops/FileErrors.h"
#include "platform/fileops/FileOperations.h"
#include "platform/fileops/tests/support/FileSizeLimit.h"
#include "platform/fileops/tests/support/TextFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using platform::testing::readText;
using platform::testing::writeText;

// Runs the system's file operations against real files, each test in a folder under TMPDIR named
// after it. The tests make their files with writeText or the operations themselves, then check
// both the reported error and what is on the disk. One error code serves all calls of a test, so a
// check for no error after an expected failure also shows that the later call cleared it.
class SystemFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // TMPDIR must be set, and should be fresh for a run: an existing folder is accepted with
        // whatever it holds, and exclusive creation fails on names left there.
        folder_ = fs::path(std::getenv("TMPDIR")) / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder_);
    }


    platform::FileOperations& files = platform::systemFileOperations();
    fs::path folder_;
    std::error_code error;
};

TEST_F(SystemFiles, ExclusiveCreateWritesANewPrivateFile)
{
    const fs::path file = folder_ / "Telemetry 20130412T153012.kvl";
    auto out = files.createExclusive(file, error);
    // An assertion rather than an expectation, because the lines below dereference `out`.
    ASSERT_TRUE(out) << error.message();
    // The result is an error, so false means that the bytes were taken.
    EXPECT_FALSE(out->write("abc", 3));
    EXPECT_FALSE(out->write("def", 3));
    EXPECT_FALSE(out->close());
    EXPECT_EQ(readText(file), "abcdef");
    // Exactly 0600: neither group nor others get any right.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SystemFiles, ExclusiveCreateRefusesExistingNamesAndNeverFollowsLinks)
{
    const fs::path existing = folder_ / "existing";
    writeText(existing, "keep");
    EXPECT_FALSE(files.createExclusive(existing, error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(readText(existing), "keep");

    const fs::path victim = folder_ / "victim";
    const fs::path link = folder_ / "link";
    // The link's target does not exist, so an open that followed the link would find the name free
    // and create the victim.
    fs::create_symlink(victim, link);
    EXPECT_FALSE(files.createExclusive(link, error));
    // Just some error is asked for here, not a particular one, unlike for the existing file above.
    EXPECT_TRUE(error);
    EXPECT_FALSE(fs::exists(victim)) << "the dangling link's target was created";
}

TEST_F(SystemFiles, RenameCopyResizeAndRemove)
{
    const fs::path a = folder_ / "a";
    const fs::path b = folder_ / "b";
    const fs::path c = folder_ / "c";
    writeText(a, "0123456789");
    writeText(b, "old");

    // `b` exists already: a rename replaces it, whereas the copy below refuses a name that is
    // taken.
    files.rename(a, b, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(readText(b), "0123456789");

    files.copy(b, c, error);
    ASSERT_FALSE(error);
    files.copy(b, c, error);
    EXPECT_EQ(error, std::errc::file_exists);

    files.resize(c, 4, error);
    // Also shows that file_exists from the refused copy does not linger in the shared error.
    ASSERT_FALSE(error);
    EXPECT_EQ(readText(c), "0123");

    EXPECT_TRUE(files.exists(c, error));
    files.remove(c, error);
    ASSERT_FALSE(error);
    // A missing file is an answer, not a failure: false with no error.
    EXPECT_FALSE(files.exists(c, error));
    EXPECT_FALSE(error);
    files.remove(c, error);
    EXPECT_FALSE(error) << "removing a missing file is not an error";
}

TEST_F(SystemFiles, ExistsSeesADanglingLink)
{
    const fs::path link = folder_ / "link";
    fs::create_symlink(folder_ / "nowhere", link);
    // The name itself counts, not what it leads to; std::filesystem::exists would follow the link
    // and say false here.
    EXPECT_TRUE(files.exists(link, error));
}

TEST_F(SystemFiles, RenameWorksAcrossFileSystems)
{
    const fs::path shared("/dev/shm");
    if (!fs::is_directory(shared))
        GTEST_SKIP() << "no second file system at hand";
    const fs::path from = folder_ / "capture";
    // This folder is shared by the whole machine, so the name carries the seed and the name of the
    // folder above the test's own to keep runs apart.
    const fs::path to = shared / ("profiler-rename-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
                                  + "-" + folder_.parent_path().filename().string());
    writeText(from, "stream");
    files.rename(from, to, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(readText(to), "stream");
    // The file lies outside the test's folder, so it has to be removed here.
    fs::remove(to);
}

// A copy that runs out of room fails with the system's reason, as a full disk's "No space left on device" would, never
// with a stand-in such as an input/output error: the user is told why the save failed.
TEST_F(SystemFiles, CopiesThatRunOutOfRoomFailWithTheSystemsReason)
{
    const fs::path big = folder_ / "big";
    // 100000 bytes against the limit of 4096 below, so the copy is bound to be stopped part way.
    writeText(big, std::string(100000, 'x'));
    const fs::path shared("/dev/shm");
    const fs::path elsewhere = shared / ("profiler-full-" + folder_.parent_path().filename().string());
    struct Case {
        const char* what;
        fs::path to;
        bool move;
    };
    const Case cases[] = {
        {"a copy", folder_ / "copy", false},
        {"a move to another file system", elsewhere, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.move && !fs::is_directory(shared))
            continue;  // no second file system at hand
        {
            // The limit stands in for a full disk, with file_too_large as the system's reason. The
            // inner block ends it before the checks and before the next case.
            const platform::testing::FileSizeLimit limit(4096);
            if (c.move)
                files.rename(big, c.to, error);
            else
                files.copy(big, c.to, error);
        }
        EXPECT_EQ(error, std::errc::file_too_large) << error.message();
        // Matters most for the move, which may remove the original only after a whole copy.
        EXPECT_EQ(readText(big).size(), 100000u) << "the original stays whole";
        // Clears the target whether or not a part of it was left; removing a missing file is no
        // error.
        fs::remove(c.to);
    }
}

TEST(FileErrors, InUseIsRecognisedInThePlatformsAndTheSystemsTerms)
{
    EXPECT_TRUE(platform::isFileInUse(platform::FileError::inUse));
    EXPECT_TRUE(platform::isFileInUse(std::make_error_code(std::errc::text_file_busy)));
    EXPECT_FALSE(platform::isFileInUse(std::make_error_code(std::errc::permission_denied)));
    // An empty error code means success, so it must not pass for a file in use.
    EXPECT_FALSE(platform::isFileInUse({}));
    // Only a part of the message is compared, which leaves the rest of its wording free to change.
    EXPECT_NE(std::error_code(platform::FileError::inUse).message().find("used by another process"), std::string::npos);
}

}
