// Replacing a file as a whole: the order of its steps, and what each failing step leaves.
#include "platform/fileops/StagedReplacement.h"
#include "platform/fileops/tests/support/FakeFileOperations.h"
#include "platform/fileops/tests/support/FileSizeLimit.h"
#include "platform/fileops/tests/support/TextFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::testing::readText;
using platform::testing::writeText;

using platform::testing::FakeFileOperations;
using testing::ElementsAre;

// Each table below expects exactly one of these codes back. Because they differ, comparing
// result.error with the injected code shows that the failure of the chosen step is reported and
// not that of some later cleanup.
const std::error_code noSpace = std::make_error_code(std::errc::no_space_on_device);
const std::error_code ioError = std::make_error_code(std::errc::io_error);
const std::error_code denied = std::make_error_code(std::errc::permission_denied);

// One planned failure, as a row of a test table states it. inject() turns it into an entry of the
// fake that fails a single call.
struct Fault {
    const char* operation;
    std::error_code error;
    int after = 0;  // calls of the operation that pass first
};

// Works on real files: the fake passes every call on unless a failure is due, so the tests can
// check both the log of steps and what is really left on disk.
class StagedReplacement : public testing::Test {
protected:
    void SetUp() override
    {
        // TMPDIR must be set, since a path cannot be made from a null pointer. The test's own name
        // in the path keeps the tests of this fixture out of each other's folders.
        const fs::path root = fs::path(std::getenv("TMPDIR")) / testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = root / "target";
        elsewhere = root / "elsewhere";
        // There is no TearDown, so whatever an earlier run left is cleared here; a root that does
        // not exist yet is no error.
        fs::remove_all(root);
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
    }

    // Shows whether a replacement left a hidden file behind. The iteration order is unspecified,
    // which does not matter while the tests expect one name or none.
    static std::vector<std::string> namesIn(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // An old file "kept" of mode 0640 to replace.
    platform::ReplacedFile oldFile(const std::string& text = "the older bytes")
    {
        writeText(target(), text);
        // Set outright, so that the umask has no say in the mode the tests later expect the
        // replacement to carry over.
        fs::permissions(target(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        std::error_code error;
        const platform::ReplacedFile replaced = platform::replacedFileOf(target(), error);
        // EXPECT and not ASSERT, because a fatal check can only stand in a function that returns
        // void.
        EXPECT_FALSE(error) << error.message();
        return replaced;
    }

    // The text written by the contents, or, when `moved`, the same in a file elsewhere that the replacement may take.
    platform::NewContents contents(const std::string& text, bool moved = false)
    {
        if (!moved) {
            platform::NewContents written;
            written.length = text.size();
            // The text is captured by value, since this callback runs after contents() has
            // returned and its parameter may be gone.
            written.write = [text](platform::OutputFile& out) { return out.write(text.data(), text.size()); };
            return written;
        }
        writeText(movable(), text);
        std::error_code error;
        platform::NewContents contents = platform::contentsOf(movable(), error);
        EXPECT_FALSE(error) << error.message();
        // Naming the path here is what lets the replacement rename the file into place; the log
        // expected for a moved file has no createExclusive and no write.
        contents.movable = movable();
        return contents;
    }

    // Replaces the failures set before but leaves log, attempts and leaves alone. Faults are keyed
    // by operation, so of two for the same operation only the last counts. With {"rename",
    // ioError, 1} the first rename passes, the second fails and the third passes again.
    void inject(const std::vector<Fault>& faults)
    {
        files.failures.clear();
        for (const Fault& fault : faults)
            files.failures[fault.operation] = {1, fault.error, fault.after};
    }

    fs::path target() const { return folder / "kept"; }
    fs::path movable() const { return elsewhere / "capture"; }

    // Both folders lie under one root, so a real rename between them works as on a single file
    // system.
    fs::path folder;
    fs::path elsewhere;
    FakeFileOperations files;
};

TEST_F(StagedReplacement, NewFileIsSyncedBeforeItTakesTheOldOnesPlaceAndTheFolderAfter)
{
    const platform::Replacement written = platform::replaceWhole(files, oldFile(), contents("the new bytes"));
    EXPECT_FALSE(written.error) << written.step;
    // "syncWritten" is the open file's own sync, "sync" the one by path, here of the folder. Mode,
    // sync and close all come before the rename, so a failure in any of them can still leave the
    // old file untouched.
    EXPECT_THAT(files.log,
                ElementsAre("createExclusive", "write", "setPermissions", "syncWritten", "close", "rename", "sync"));
    EXPECT_EQ(readText(target()), "the new bytes");
    EXPECT_EQ(fs::status(target()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_THAT(namesIn(folder), ElementsAre("kept"));

    // The fake keeps logging across calls, so the second replacement needs an empty log to be
    // compared as a whole.
    files.log.clear();
    const platform::Replacement moved = platform::replaceWhole(files, oldFile(), contents("a capture", true));
    EXPECT_FALSE(moved.error) << moved.step;
    // The first rename brings the capture into the target's folder and the second gives it the old
    // file's name. No file is open for writing here, so the new file is synced by path, and the
    // last sync is the folder's.
    EXPECT_THAT(files.log, ElementsAre("rename", "setPermissions", "sync", "rename", "sync"));
    EXPECT_EQ(readText(target()), "a capture");
    EXPECT_EQ(moved.movableAt, target());
    EXPECT_THAT(namesIn(elsewhere), ElementsAre());
}

// Up to the rename the old file stays as it was and nothing is left beside it; a moved file is back where it was.
// Once the rename is done a failing sync of the folder is still told: the save may not outlast a power cut.
TEST_F(StagedReplacement, AFailingStepIsToldAndLeavesTheOldFileWholeUnlessTheNewOneIsInPlace)
{
    // The moved rows count calls through `after`: sync 0 is the new file's and sync 1 the
    // folder's; rename 0 brings the file in and rename 1 puts it in place. A failed rename 1 is
    // followed by one more that passes and takes the file back.
    const struct {
        const char* what;
        bool moved;
        Fault fault;
        bool replaced;
    } cases[] = {
        {"no new file", false, {"createExclusive", noSpace}, false},
        {"a full disk part way", false, {"write", noSpace}, false},
        {"the mode", false, {"setPermissions", denied}, false},
        {"the new file's sync", false, {"syncWritten", ioError}, false},
        {"its close", false, {"close", ioError}, false},
        {"the rename", false, {"rename", ioError}, false},
        {"the folder's sync", false, {"sync", ioError}, true},
        {"moved: a full disk part way (across file systems)", true, {"rename", noSpace}, false},
        {"moved: the new file's sync", true, {"sync", ioError}, false},
        {"moved: the rename", true, {"rename", ioError, 1}, false},
        {"moved: the folder's sync", true, {"sync", ioError, 1}, true},
    };
    for (const auto& c : cases) {
        // Made anew for each row, since a row that replaces the file leaves the new bytes under
        // "kept".
        const platform::ReplacedFile replaced = oldFile();
        const platform::NewContents newContents = contents("the new bytes", c.moved);
        inject({c.fault});
        // A failing write leaves 5 of the 13 new bytes, so the row also shows that a partial file
        // is cleared away. The assignment drops a "rename" entry set by an earlier row.
        files.leaves = {{"write", "the n"}};
        // Only for the first rename. The fake writes the leftover to the destination, which for
        // the second rename is the old file itself, and a rename within one folder leaves no such
        // partial copy.
        if (c.moved && c.fault.operation == std::string("rename") && c.fault.after == 0)
            files.leaves["rename"] = "the n";  // a move across file systems is a copy

        const platform::Replacement result = platform::replaceWhole(files, replaced, newContents);
        EXPECT_EQ(result.error, c.fault.error) << c.what;
        EXPECT_FALSE(result.step.empty()) << c.what;
        EXPECT_EQ(readText(target()), c.replaced ? "the new bytes" : "the older bytes") << c.what;
        EXPECT_THAT(namesIn(folder), ElementsAre("kept")) << c.what;
        if (c.moved) {
            // The caller finds its file through movableAt: under the target's name once replaced,
            // otherwise back at the path it came from.
            EXPECT_EQ(result.movableAt, c.replaced ? target() : movable()) << c.what;
            EXPECT_EQ(fs::exists(movable()), !c.replaced) << c.what;
        }
        fs::remove(movable());
    }
}

// A moved file that cannot be put back is kept under the hidden name, and the result says where.
TEST_F(StagedReplacement, MovedFileThatCannotBePutBackStaysWhereItIs)
{
    const platform::ReplacedFile replaced = oldFile();
    const platform::NewContents moved = contents("a capture", true);
    // The first rename passes, the sync of the new file fails, and the rename that should take it
    // back is the second one, which fails too.
    inject({{"sync", ioError}, {"rename", ioError, 1}});

    const platform::Replacement result = platform::replaceWhole(files, replaced, moved);
    EXPECT_EQ(result.error, ioError);
    // Only the folder is checked, so the test does not depend on how the hidden name is formed.
    EXPECT_EQ(result.movableAt.parent_path(), folder);
    EXPECT_EQ(readText(result.movableAt), "a capture");
    EXPECT_EQ(readText(target()), "the older bytes");
}

// Where the folder takes no new file the old one is rewritten in place: its new length is reserved first, so that a
// full disk (here also a real file size limit) keeps every old byte; it is cut to the new length and synced.
TEST_F(StagedReplacement, RewriteInPlaceReservesTheNewLengthBeforeItWrites)
{
    // Longer than the 15 old bytes and also than the 4096 byte limit used below, so reserving its
    // length has to fail under that limit.
    const std::string longer(5000, 'n');
    const struct {
        const char* what;
        std::string text;
        bool moved;
        std::vector<Fault> faults;
        // Zero means that no limit is set for the row.
        rlim_t sizeLimit;
        // Differs from whether the row fails: a failing sync comes after the bytes were written,
        // so the old ones are gone by then.
        bool keepsOld;
    } cases[] = {
        {"shorter", "short", false, {}, 0, false},
        {"longer", longer, false, {}, 0, false},
        {"moved", "a capture", true, {}, 0, false},
        {"no room", longer, false, {{"reserve", noSpace}}, 0, true},
        {"past the file size limit", longer, false, {}, 4096, true},
        {"the sync", "short", false, {{"syncWritten", ioError}}, 0, false},
    };
    for (const auto& c : cases) {
        const platform::ReplacedFile replaced = oldFile();
        const platform::NewContents newContents = contents(c.text, c.moved);
        inject(c.faults);
        // Must follow inject(), which clears the failures. Refusing the first step of either way,
        // the rename in or the new file, is what forces the rewrite in place.
        files.failures[c.moved ? "rename" : "createExclusive"] = {1, denied};
        files.log.clear();
        files.attempts.clear();

        platform::Replacement result;
        if (c.sizeLimit) {
            // The limit holds for the whole process, so it lives only as long as this one call.
            const platform::testing::FileSizeLimit limit(c.sizeLimit);
            result = platform::replaceWhole(files, replaced, newContents);
        } else {
            result = platform::replaceWhole(files, replaced, newContents);
        }
        const bool fails = !c.faults.empty() || c.sizeLimit;
        EXPECT_EQ(!!result.error, fails) << c.what << ": " << result.error.message();
        EXPECT_EQ(readText(target()), c.keepsOld ? "the older bytes" : c.text) << c.what;
        // The fake counts failed calls as well, so zero means that no write was even tried once
        // the room could not be reserved.
        EXPECT_EQ(files.attempts["write"] > 0, !c.keepsOld) << c.what << ": written";
        EXPECT_EQ(fs::status(target()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << c.what;
        EXPECT_THAT(namesIn(folder), ElementsAre("kept")) << c.what;
        if (!fails) {
            const auto opened = std::find(files.log.begin(), files.log.end(), "openInPlace");
            // Guards the range below: if "openInPlace" was never logged the distance is 0, and
            // reading six entries would run past the end.
            ASSERT_GE(files.log.end() - opened, 6) << c.what;
            EXPECT_THAT(std::vector<std::string>(opened, opened + 6),
                        ElementsAre("openInPlace", "reserve", "write", "cut", "syncWritten", "close"))
                << c.what;
            EXPECT_EQ(fs::exists(movable()), false) << c.what << ": a moved file goes once it is in place";
        }
        fs::remove(movable());
    }
}

}
