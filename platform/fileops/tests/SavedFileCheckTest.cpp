// Checks of a saved file's name: the last answer given at once, a check's news told once, fresh answers on demand.
#include "platform/fileops/SavedFileCheck.h"
#include "platform/fileops/tests/support/TextFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::SavedFileCheck;
using platform::testing::writeText;

class SavedFileCheckTest : public testing::Test {
protected:
    SavedFileCheckTest()
    {
        fs::create_directories(folder);
        writeText(file, "the run's bytes");
        std::error_code error;
        const platform::HeldFile held = platform::HeldFile::open(file, error);
        check.take(file, held.snapshot());
    }

    // Asks for the last answer until it is `expected` and comes from a check begun after `since`.
    bool lastAnswerBecomes(bool expected, SavedFileCheck::Clock::time_point since)
    {
        const auto deadline = SavedFileCheck::Clock::now() + std::chrono::seconds(20);
        while (SavedFileCheck::Clock::now() < deadline) {
            const SavedFileCheck::Answer answer = check.last(file);
            if (answer.isThere == expected && answer.since && *answer.since >= since)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::vector<bool> toldSoFar()
    {
        const std::lock_guard<std::mutex> lock(toldMutex);
        return told;
    }

    const fs::path folder
        = fs::path(std::getenv("TMPDIR")) / testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path file = folder / "saved.kvl";
    std::mutex toldMutex;
    std::vector<bool> told;
    SavedFileCheck check{[this](bool isThere) {
        const std::lock_guard<std::mutex> lock(toldMutex);
        told.push_back(isThere);
    }};
};

// The file renamed away, then back: each change shows in the last answer once a check begun after
// it has answered, and is told once; the file taken answers yes at once, before any check.
TEST_F(SavedFileCheckTest, TheLastAnswerFollowsTheFileAndEachChangeIsToldOnce)
{
    const SavedFileCheck::Answer taken = check.last(file);
    EXPECT_TRUE(taken.isThere);
    EXPECT_FALSE(taken.since);

    fs::rename(file, folder / "away.kvl");
    const auto removed = SavedFileCheck::Clock::now();
    EXPECT_TRUE(lastAnswerBecomes(false, removed)) << "renamed away";
    fs::rename(folder / "away.kvl", file);
    const auto back = SavedFileCheck::Clock::now();
    EXPECT_TRUE(lastAnswerBecomes(true, back)) << "renamed back";
    EXPECT_EQ(toldSoFar(), (std::vector<bool>{false, true}));
}

// A fresh answer on demand, and one begun on its own thread and waited for; either becomes the last answer.
TEST_F(SavedFileCheckTest, FreshAnswersBecomeTheLastOne)
{
    writeText(file, "other bytes");
    EXPECT_FALSE(check.now(file));
    EXPECT_FALSE(check.last(file).isThere);
    fs::remove(file);
    const auto asked = check.ask(file);
    EXPECT_EQ(check.answerSince(asked, SavedFileCheck::Clock::now() + std::chrono::seconds(20)), false);
    EXPECT_EQ(check.answerSince(SavedFileCheck::Clock::now() + std::chrono::hours(1), SavedFileCheck::Clock::now()),
              std::nullopt)
        << "no check begun then";
    check.take(file, std::nullopt);
    EXPECT_FALSE(check.now(file)) << "nothing taken";
}

}
