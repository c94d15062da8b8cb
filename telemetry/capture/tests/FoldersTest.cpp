// Live-capture folder, user folder, time-stamped names, file comparison and path conversions.
#include "telemetry/capture/FileComparison.h"
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/PathStrings.h"
#include "telemetry/capture/TimeStampedName.h"

#include "platform/environment/Environment.h"
#include "platform/folders/UserFolders.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Folder cases point TMPDIR or HOME somewhere else for their own duration and check which folder
// is returned, with which permissions, and which errors are thrown. The helper object sets a
// variable and puts the old value back when it goes out of scope, also when a check leaves the
// test early, so later cases see the real environment. The remaining cases cover stamped file
// names, byte-by-byte file comparison and the conversion between UTF-16 text and paths, with their
// scratch files written under TMPDIR.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::string& value)
        : name_(name), old_(platform::environmentVariable(name))
    {
        // The old value has already been read by the initialiser list; reading it after this call
        // would lose it.
        platform::setEnvironmentVariable(name, value);
    }
    ~EnvironmentVariable() { platform::setEnvironmentVariable(name_, old_); }

private:
    // Just the pointer is kept, so the name must outlive the object; the cases pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

fs::perms permissions(const fs::path& folder)
{
    // The status is that of the entry itself, not of a link's target, and the mask drops the bits
    // beyond read, write and execute, such as the sticky bit.
    return fs::symlink_status(folder).permissions() & fs::perms::all;
}

TEST(Folders, LiveCaptureFolderIsPrivateToTheUserUnderTheTemporaryFolder)
{
    const fs::path folder = telemetry::getTempDataDirectory();
    EXPECT_EQ(folder.filename(), "Morvane Performance Data");
    // The folder lies two levels down: TMPDIR, then a folder carrying the user's tag, then the
    // data folder. Both of the lower ones must be open to the owner alone.
    EXPECT_EQ(folder.parent_path().parent_path(), fs::path(std::getenv("TMPDIR")));
    EXPECT_NE(folder.parent_path().filename().string().find(platform::currentUserTag()), std::string::npos);
    EXPECT_EQ(permissions(folder), fs::perms::owner_all);
    EXPECT_EQ(permissions(folder.parent_path()), fs::perms::owner_all);
    // The second call finds the folder already there and must accept it as it is.
    EXPECT_EQ(telemetry::getTempDataDirectory(), folder);
}

TEST(Folders, LiveCaptureFolderPlantedAsALinkIsRefused)
{
    // Taken from the real TMPDIR, so this has to come before the variable is replaced.
    const fs::path tmp = fs::path(std::getenv("TMPDIR")) / "planted-case";
    const fs::path planted = tmp / "planted";
    fs::create_directories(planted);
    EnvironmentVariable tmpdir("TMPDIR", tmp.string());
    // The link sits exactly where the per-user folder would be made. It leads to an existing
    // folder, so following it would succeed, and the check on the planted folder shows that
    // nothing was created through it.
    fs::create_directory_symlink(planted, tmp / ("vintar-profiler-" + platform::currentUserTag()));
    EXPECT_THROW(telemetry::getTempDataDirectory(), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(planted / "Morvane Performance Data"));
}

TEST(Folders, MissingTemporaryFolderFailsAndCreatesNothing)
{
    const fs::path missing = fs::path(std::getenv("TMPDIR")) / "gone";
    EnvironmentVariable tmpdir("TMPDIR", missing.string());
    try {
        telemetry::getTempDataDirectory();
        FAIL() << "no error for a missing temporary folder";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to find temporary directory");
    }
    EXPECT_FALSE(fs::exists(missing));
}

TEST(Folders, UserFolderIsTheHomeFolder)
{
    EXPECT_EQ(telemetry::getUserDirectory(), fs::path(std::getenv("HOME")));
    EnvironmentVariable home("HOME", "/no/such/home");
    EXPECT_THROW(telemetry::getUserDirectory(), std::runtime_error);
}

TEST(TimeStampedName, StampHasDateTimeAndAFractionOnlyWhenNotZero)
{
    using boost::posix_time::ptime;
    using boost::posix_time::time_from_string;
    // The fraction is written with six digits: 4211 microseconds become .004211 and a single one
    // .000001. A whole second has no fraction and no dot.
    const struct {
        const char* time;
        const char* expected;
    } cases[] = {
        {"2013-04-12 15:30:12.004211", "Telemetry 20130412T153012.004211.kvl"},
        {"2013-04-12 15:30:12", "Telemetry 20130412T153012.kvl"},
        {"2024-01-02 03:04:05.000001", "Telemetry 20240102T030405.000001.kvl"},
        {"9999-12-31 23:59:59.999999", "Telemetry 99991231T235959.999999.kvl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(telemetry::makeTimeStampedName("Telemetry", ".kvl", time_from_string(c.time)), c.expected);
}

TEST(TimeStampedName, CurrentTimeGivesAValidFileName)
{
    const std::string name = telemetry::makeTimeStampedName("Telemetry", ".rdp");
    // The fraction is optional here because the clock may stand at a whole second.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Telemetry \d{8}T\d{6}(\.\d{6})?\.rdp)"))) << name;
}

class FileComparison : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes)
    {
        const fs::path file = fs::path(std::getenv("TMPDIR")) / name;
        // The unnamed stream is closed at the end of the statement, so the bytes are in the file
        // before it is compared.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

TEST_F(FileComparison, EqualOnlyForTheSameBytes)
{
    std::string block(1000000, 'a');
    const fs::path a = write("a", block + "tail");
    const fs::path b = write("b", block + "tail");
    std::string lastDiffers = block;
    // This file has the same size as the first and differs in one byte, the millionth, so neither
    // the sizes nor the opening bytes can tell them apart.
    lastDiffers.back() = 'b';
    const fs::path c = write("c", lastDiffers + "tail");
    const fs::path shorter = write("d", block);
    const fs::path empty1 = write("e1", "");
    const fs::path empty2 = write("e2", "");

    EXPECT_TRUE(telemetry::filesAreEqual(a, b));
    EXPECT_TRUE(telemetry::filesAreEqual(a, a));
    EXPECT_TRUE(telemetry::filesAreEqual(empty1, empty2));
    EXPECT_FALSE(telemetry::filesAreEqual(a, c));
    EXPECT_FALSE(telemetry::filesAreEqual(a, shorter));
    // A missing file on either side, or a folder in place of a file, compares as unequal and
    // throws nothing.
    EXPECT_FALSE(telemetry::filesAreEqual(a, a.parent_path() / "missing"));
    EXPECT_FALSE(telemetry::filesAreEqual(a.parent_path() / "missing", a));
    EXPECT_FALSE(telemetry::filesAreEqual(a.parent_path(), a.parent_path()));
}

TEST(PathStrings, Utf16TextAndPathsConvertBothWays)
{
    // The accented letter is one UTF-16 unit and two bytes in the path; the character beyond
    // U+FFFF is a surrogate pair and four bytes. Both must survive the way back.
    const std::u16string text = u"/tmp/Caf\u00E9/Telemetry \U0001F600.kvl";
    const fs::path path = telemetry::toPathString(text);
    EXPECT_EQ(path.native(), "/tmp/Caf\xC3\xA9/Telemetry \xF0\x9F\x98\x80.kvl");
    EXPECT_EQ(telemetry::pathToWideString(path), text);
}

}
