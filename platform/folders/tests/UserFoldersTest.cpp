// Private folders: created 0700, tightened when too open, refused when a link, a file or foreign.
#include "platform/folders/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the folder functions against real folders below the temporary folder and compares the
// resulting modes and errors. The tests need TMPDIR and HOME set. Folder names are fixed and
// nothing is removed here, so they count on a TMPDIR that does not hold them yet.
class PrivateFolder : public testing::Test {
protected:
    void SetUp() override { base_ = platform::temporaryFolder(); }

    static fs::perms permissions(const fs::path& folder)
    {
        // symlink_status would show a link itself, not its target; the mask keeps the 0777 bits
        // and drops extras such as an inherited set-group-ID.
        return fs::symlink_status(folder).permissions() & fs::perms::all;
    }

    fs::path base_;
};

TEST_F(PrivateFolder, TemporaryFolderIsTakenFromTheEnvironment)
{
    EXPECT_EQ(base_, fs::path(std::getenv("TMPDIR")));
    EXPECT_EQ(platform::userHomeFolder(), fs::path(std::getenv("HOME")));
    EXPECT_EQ(platform::currentUserTag(), std::to_string(geteuid()));
}

TEST_F(PrivateFolder, MissingFolderIsCreatedForTheOwnerOnly)
{
    const fs::path folder = base_ / "mine";
    platform::ensurePrivateFolder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(permissions(folder), fs::perms::owner_all);
    platform::ensurePrivateFolder(folder);  // a second call accepts it
}

TEST_F(PrivateFolder, OpenFolderOfTheOwnerIsClosedToOthers)
{
    const fs::path folder = base_ / "open";
    fs::create_directory(folder);
    // Set explicitly, because the umask trims the mode that create_directory gives.
    fs::permissions(folder, fs::perms::all);
    platform::ensurePrivateFolder(folder);
    EXPECT_EQ(permissions(folder), fs::perms::owner_all);
}

TEST_F(PrivateFolder, LinksFilesAndMissingParentsAreRefused)
{
    const fs::path target = base_ / "target";
    fs::create_directory(target);
    const fs::path link = base_ / "link";
    fs::create_directory_symlink(target, link);
    // The target is a good folder of the same owner, so only the link itself can be the reason to
    // refuse.
    EXPECT_THROW(platform::ensurePrivateFolder(link), fs::filesystem_error);

    const fs::path file = base_ / "file";
    std::ofstream(file) << "x";
    // mkdir reports EEXIST for a plain file too; opening it as a directory is what fails.
    EXPECT_THROW(platform::ensurePrivateFolder(file), fs::filesystem_error);

    // Here mkdir fails with ENOENT, which is not excused as EEXIST is, and no parent gets created.
    EXPECT_THROW(platform::ensurePrivateFolder(base_ / "no" / "such"), fs::filesystem_error);
}

TEST_F(PrivateFolder, FolderOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    const fs::path folder = base_ / "foreign";
    fs::create_directory(folder);
    // Any id but 0 would do, as the test runs as user 0 from here on.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    try {
        platform::ensurePrivateFolder(folder);
        FAIL() << "a foreign folder was accepted";
    } catch (const fs::filesystem_error& error) {
        // Root can open the folder regardless of its owner, so this code shows that the ownership
        // check refused it.
        EXPECT_EQ(error.code(), std::errc::permission_denied);
    }
}

}
