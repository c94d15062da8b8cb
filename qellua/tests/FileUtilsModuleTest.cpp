// The file utilities module in temporary folders: existence, times, listings with names that are not UTF-8, paths
// holding zero bytes, reading and writing whole files, writes that fail part way, pipes and devices, copies and
// folders.
#include "qellua/tests/BindingsFixture.h"

#include "platform/fileops/tests/support/FileSizeLimit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace qellua_tests {

namespace {

namespace fs = std::filesystem;

// Runs the script functions of the file utilities module against a real folder and checks both
// what the script gets back and what is on disk afterwards. Each test gets an empty folder named
// after it; SetUp loads the module into the script global F and puts the folder's path in root, so
// expressions can be written as F.Something(root .. '/name'). Tests lay out files from C++ with
// Write, run script through Run, Eval or ExpectAll, then look at the disk with Read and
// std::filesystem, so a wrong answer and a wrong effect show up separately.
class FileUtilsTest : public BindingsTest {
protected:
    void SetUp() override
    {
        // The base comes first because Run below needs the script state it prepares.
        BindingsTest::SetUp();
        folder_ = fs::temp_directory_path() / testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that died before TearDown may have left the folder behind, and its files would
        // upset the tests that count entries.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The path is pasted into a single-quoted script string, so it must hold no quote or
        // backslash.
        Run("F = require 'qellua.filesupport.FileUtils' root = '" + folder_.string() + "'");
    }
    void TearDown() override
    {
        BindingsTest::TearDown();
        // The overload with an error code does not throw when the removal fails, so cleaning up
        // cannot fail a test by itself.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path Write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned. Binary mode and std::string keep zero bytes; an
        // existing file is truncated.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return folder_ / name;
    }

    // A file that cannot be opened reads as "", the same as an empty one, so compare with text
    // that is not empty or check existence as well.
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Each row: a script expression over the folder "root" and what it gives (tostring).
    struct ExpressionCase {
        const char* expression;
        // Compared as text: nil is "nil", a boolean "true" or "false", an integer its digits.
        const char* result;
    };
    void ExpectAll(std::initializer_list<ExpressionCase> cases)
    {
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. Rows run in
        // order against the same folder, so one row may rely on the effect of an earlier one.
        for (const ExpressionCase& row : cases)
            EXPECT_EQ(Eval(row.expression), row.result) << row.expression;
    }

    fs::path folder_;
};

}

TEST_F(FileUtilsTest, AnswersExistenceReadOnlyStateAndTimesToTheMicrosecond)
{
    Write("file", "x");
    Write("readonly", "x");
    fs::permissions(folder_ / "readonly", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(folder_ / "dir");
    // The time has nanoseconds so that the cut to microseconds shows: 05:06:07 on that day is
    // 1614834367 seconds after the epoch, and .123456789 becomes 123456, where rounding would give
    // 123457. Nothing may be made inside dir after this, as that would change its time.
    ASSERT_EQ(std::system(("touch -d '2021-03-04 05:06:07.123456789 UTC' " + (folder_ / "file").string() + " " +
                           (folder_ / "dir").string()).c_str()), 0);
    // A missing entry, or one of the wrong kind, gives 9223372036854775806 as its time, one below
    // the largest signed 64-bit number. The row with F: passes the module itself as first argument
    // and must give the same answer. The last row gives "true" only when TMPDIR is set and
    // matches; otherwise it gives the folder, which then appears in the failure.
    ExpectAll({
        {"F.FileExists(root .. '/file')", "true"},
        {"F.FileExists(root .. '/dir')", "false"},
        {"F.FileExists(root .. '/missing')", "false"},
        {"F.DirExists(root .. '/dir')", "true"},
        {"F.DirExists(root .. '/file')", "false"},
        // No write bit, even for a user who may write anyway.
        {"F.FileIsReadOnly(root .. '/readonly')", "true"},
        {"F.FileIsReadOnly(root .. '/file')", "false"},
        {"F.FileIsReadOnly(root .. '/missing')", "false"},
        {"F.FileModifiedTime(root .. '/file')", "1614834367123456"},
        {"F:FileModifiedTime(root .. '/file')", "1614834367123456"},
        {"F.DirModifiedTime(root .. '/dir')", "1614834367123456"},
        {"F.FileModifiedTime(root .. '/missing')", "9223372036854775806"},
        {"F.DirModifiedTime(root .. '/file')", "9223372036854775806"},
        {"F.GetFilenameFromPath(root .. '/dir/name.txt')", "name.txt"},
        {"F.GetTempDir() == os.getenv('TMPDIR') or F.GetTempDir()", "true"},
    });
}

TEST_F(FileUtilsTest, ListsEveryEntrySortedBytewiseAndGivesNonUtf8NamesBack)
{
    // Bytewise order puts "Z" (0x5A) before "a" (0x61) and the name starting with 0xFF last,
    // unlike an order that ignores case or follows a locale.
    for (const char* name : {"b", "a", "Z", "\xff\xfe"})
        Write(name, "x");
    fs::create_directory(folder_ / "sub");
    fs::create_directory(folder_ / "Sub");
    // A link to a folder is a folder; a link to nothing is still an entry.
    fs::create_directory_symlink(folder_ / "sub", folder_ / "linked");
    fs::create_symlink(folder_ / "nowhere", folder_ / "dangling");
    Run("files = F.GetFilesInDirectory(root) dirs = F:GetDirectoriesInDirectory(root)");
    const std::string root = folder_.string();
    // The dangling link is listed among the files, and the name that is not UTF-8 is fifth, which
    // is the index the deletion below uses.
    EXPECT_EQ(Eval("table.concat(files, '|')"),
              root + "/Z|" + root + "/a|" + root + "/b|" + root + "/dangling|" + root + "/\xff\xfe");
    EXPECT_EQ(Eval("table.concat(dirs, '|')"), root + "/Sub|" + root + "/linked|" + root + "/sub");
    // The listed name, not UTF-8, names the file again.
    EXPECT_EQ(Eval("F.DeleteFile(files[5])"), "true");
    EXPECT_FALSE(fs::exists(folder_ / "\xff\xfe"));
    // The length operator binds tighter than the concatenation, so this reads as "0" followed by
    // "table": a missing folder gives tables, not nil.
    EXPECT_EQ(Eval("#F.GetFilesInDirectory(root .. '/missing') .. type(F.GetDirectoriesInDirectory(root .. '/missing'))"),
              "0table");
}

TEST_F(FileUtilsTest, APathHoldingAZeroByteNamesNothing)
{
    Write("a", "kept");
    fs::create_directory(folder_ / "d");
    // The doubled backslash leaves the escape to the script, which turns it into a real zero byte.
    // Cut at that byte, the paths would name the existing "a" and "d", so a function that stops
    // there gives a different answer in the rows below.
    Run("z = root .. '/a\\0b' zd = root .. '/d\\0x'");
    // DeleteFile returns two values on failure, hence the count of 2. DirIsLocked answers true for
    // a path that names nothing, the empty one included. The parentheses around pcall keep only
    // its first value, the success flag.
    ExpectAll({
        {"F.FileExists(z)", "false"},
        {"F.DirExists(zd)", "false"},
        {"F.FileIsReadOnly(z)", "false"},
        {"F.FileModifiedTime(z)", "9223372036854775806"},
        {"F.ReadFile_String(z, 100)", "nil"},
        {"F.WriteFile_String(z, 'lost')", "false"},
        {"select('#', F.DeleteFile(z))", "2"},
        {"F.DeleteFile(z)", "false"},
        {"F.DirIsLocked(zd)", "true"},
        {"F.DirIsLocked('')", "true"},
        {"#F.GetFilesInDirectory(zd)", "0"},
        {"F.GetFilenameFromPath(z)", ""},
        {"(pcall(F.CopyFile, z, root .. '/copy'))", "false"},
    });
    // Cut at the zero byte, these calls would make "new" and remove the empty "d"; the checks
    // below look for both.
    Run("F.EnsureDirectory(root .. '/new\\0er', true) F.DeleteDir(zd)");
    EXPECT_EQ(Read(folder_ / "a"), "kept");
    EXPECT_FALSE(fs::exists(folder_ / "new"));
    EXPECT_FALSE(fs::exists(folder_ / "copy"));
    EXPECT_TRUE(fs::exists(folder_ / "d"));
}

TEST_F(FileUtilsTest, ReadsAtMostTheMaximumAndUpToTheFirstZeroByte)
{
    std::string big(20000, 'x');
    // A repeating alphabet rather than one letter makes a lost, repeated or misplaced block
    // visible, since its period of 26 does not divide the usual block sizes.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    Write("big", big);
    // The length is given because the text has a zero byte inside: 5 digits, the zero and 4
    // letters make 10. Without it the string would end after "12345".
    Write("zero", std::string("12345\0tail", 10));
    fs::create_directory(folder_ / "dir");
    EXPECT_EQ(Eval("F.ReadFile_String(root .. '/big', 10000)"), big.substr(0, 10000));
    // A maximum far beyond the file's size is only a limit; the result is as long as the file.
    EXPECT_EQ(Eval("F.ReadFile_String(root .. '/big', 2^40)"), big);
    // Whichever comes first ends the text, the maximum or the zero byte. A negative maximum gives
    // an empty string, while a missing file or a folder gives nil.
    ExpectAll({
        {"F.ReadFile_String(root .. '/zero', 100)", "12345"},
        {"F.ReadFile_String(root .. '/zero', 3)", "123"},
        {"F.ReadFile_String(root .. '/big', -5)", ""},
        {"F.ReadFile_String(root .. '/missing', 10)", "nil"},
        {"F.ReadFile_String(root .. '/dir', 10)", "nil"},
    });
}

TEST_F(FileUtilsTest, WritesKeepingTheOldModeAndRefusesADevice)
{
    // The old text is longer than the new one, so a write that failed to drop the old tail would
    // be seen.
    const fs::path secret = Write("secret", "a much longer old text");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    // The script string goes on after its zero byte, but only "new" reaches the file and the call
    // still reports success.
    EXPECT_EQ(Eval("F.WriteFile_String(root .. '/secret', 'new\\0dropped')"), "true");
    EXPECT_EQ(Read(secret), "new");
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Eval("F.WriteFile_String(root .. '/missing/file', 'x')"), "false");
    // A device is no file to write, even one that takes no byte: the system's full device, made here.
    ASSERT_EQ(std::system(("mknod " + (folder_ / "full").string() + " c 1 7").c_str()), 0);
    EXPECT_EQ(Eval("F.WriteFile_String(root .. '/full', 'some text')"), "false");
}

TEST_F(FileUtilsTest, AWriteOrCopyThatFailsPartWayLeavesTheOldFileWhole)
{
    const fs::path kept = Write("kept", "the old text");
    // Made before the limit below exists, as 100000 bytes would exceed it.
    Write("large", std::string(100000, 'x'));
    {
        // Both the 10000 bytes written and the 100000 copied go past 4096. The block ends the
        // limit before the checks and the later writes.
        const platform::testing::FileSizeLimit limit(4096);
        EXPECT_EQ(Eval("F.WriteFile_String(root .. '/kept', string.rep('y', 10000))"), "false");
        // The same write runs again because the call above looks at the first returned value and
        // this one at the second.
        EXPECT_EQ(Eval("select(2, F.WriteFile_String(root .. '/kept', string.rep('y', 10000)))"), "File too large")
            << "the system's reason comes with the failure";
        EXPECT_EQ(Eval("select(2, pcall(F.CopyFile, root .. '/large', root .. '/kept')):match('cannot copy') ~= nil"),
                  "true");
    }
    EXPECT_EQ(Read(kept), "the old text");
    // The two entries are "kept" and "large"; a leftover temporary file would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 2) << "nothing is left beside the file";

    // Through a link the file it names is replaced and the link stays; a new file gets the mode open gives.
    fs::create_symlink("kept", folder_ / "link");
    EXPECT_EQ(Eval("F.WriteFile_String(root .. '/link', 'through the link')"), "true");
    // Renaming a new file over the link's own path would have turned the link into a plain file.
    EXPECT_TRUE(fs::is_symlink(folder_ / "link"));
    EXPECT_EQ(Read(kept), "through the link");
    // The mask can only be read by setting it, so it is put back at once. It belongs to the whole
    // process: a file made by another thread between the two calls would get no mask.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(Eval("F.WriteFile_String(root .. '/new', 'fresh')"), "true");
    // With a mask of 022, for example, the expected mode is 0644.
    EXPECT_EQ(static_cast<mode_t>(fs::status(folder_ / "new").permissions() & fs::perms::all), 0666 & ~mask);
}

// Reading or writing a named pipe would wait for a peer for ever; a device is no file either.
TEST_F(FileUtilsTest, PipesAndDevicesAreNeitherReadNorWritten)
{
    const fs::path pipe = folder_ / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Making a device node needs privileges; without them the test stops here, before the thread
    // starts.
    ASSERT_EQ(std::system(("mknod " + (folder_ / "null").string() + " c 1 3").c_str()), 0);
    // Should a call wait on the pipe, a peer comes after a while, so that the test ends and shows it.
    std::atomic<bool> done{false};
    // The thread uses done and pipe by reference, so it must be joined before they go out of
    // scope.
    std::thread peer([&] {
        for (auto waited = std::chrono::milliseconds(0); !done; waited += std::chrono::milliseconds(10)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The passes are 10 ms apart so that done is noticed quickly, but the pipe is opened
            // only when the count reaches 2990, then 5990 and so on, about every three seconds.
            if (waited.count() % 3000 == 2990) {
                // On Linux, opening a pipe for both reading and writing does not block and
                // releases a peer waiting in either direction. Closing it again gives a waiting
                // reader the end of the file.
                const int end = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                close(end);
            }
        }
    });
    ExpectAll({
        {"F.ReadFile_String(root .. '/pipe', 10)", "nil"},
        {"F.WriteFile_String(root .. '/pipe', 'x')", "false"},
        {"F.ReadFile_String(root .. '/null', 10)", "nil"},
        {"(pcall(F.CopyFile, root .. '/pipe', root .. '/copy'))", "false"},
        {"(pcall(F.CopyFile, root .. '/null', root .. '/copy'))", "false"},
    });
    // Nothing between the thread's start and the join may return early, since destroying a
    // joinable thread ends the program; the rows above use EXPECT for that reason too.
    done = true;
    peer.join();
    // A write that replaced the path with a new file would have removed the pipe.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_FALSE(fs::exists(folder_ / "copy"));
}

TEST_F(FileUtilsTest, CopiesDeletesAndMakesFolders)
{
    Write("source", "contents");
    // The order matters: the first row makes "copy", a later one deletes it, and the next finds it
    // gone. CopyFile returns nothing on success and raises an error on failure, while DeleteFile
    // returns false and a reason.
    ExpectAll({
        {"select('#', F.CopyFile(root .. '/source', root .. '/copy'))", "0"},
        // A copy onto itself fails as other copies do and keeps the file whole.
        {"select(2, pcall(F.CopyFile, root .. '/source', root .. '/source')):match('cannot copy') ~= nil", "true"},
        {"(pcall(F.CopyFile, root .. '/missing', root .. '/other'))", "false"},
        {"F.DeleteFile(root .. '/copy')", "true"},
        {"select(2, F.DeleteFile(root .. '/copy')):match('no such file') ~= nil", "true"},
        {"F.DirIsLocked(root)", "false"},
    });
    EXPECT_EQ(Read(folder_ / "source"), "contents");
    // The probe of DirIsLocked is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 1);

    // Without the second argument only the last folder of the path may be made; here "a" and "b"
    // are missing too, so nothing appears. Below, "d" is made without it because "a/b" exists by
    // then.
    Run("F.EnsureDirectory(root .. '/a/b/c')");
    EXPECT_FALSE(fs::exists(folder_ / "a"));
    Run("F.EnsureDirectory(root .. '/a/b/c', true)");
    EXPECT_TRUE(fs::is_directory(folder_ / "a/b/c"));
    Run("F.EnsureDirectory(root .. '/a/b/d')");
    EXPECT_TRUE(fs::is_directory(folder_ / "a/b/d"));
    // A path longer than the system takes fails at once and makes nothing.
    std::string deep = "/deep";
    // The path grows by 10000 characters, beyond the 4096 Linux accepts, although each name in it
    // is a single letter.
    for (int level = 0; level < 5000; ++level)
        deep += "/d";
    EXPECT_NE(Error("F.EnsureDirectory(root .. '" + deep + "', true)").find("too long"), std::string::npos);
    // Not even the first level may exist, so the length has to be noticed before any folder is
    // made.
    EXPECT_FALSE(fs::exists(folder_ / "deep"));

    // Only an empty folder goes; "" names nothing.
    Write("a/b/c/file", "x");
    // "c" holds a file and stays, while "d" is empty and goes.
    Run("F.DeleteDir(root .. '/a/b/c') F.DeleteDir(root .. '/a/b/d') F.DeleteDir('')");
    EXPECT_TRUE(fs::exists(folder_ / "a/b/c/file"));
    EXPECT_FALSE(fs::exists(folder_ / "a/b/d"));
}

}
