// Run list and guards: ids, lookups of closed and unknown runs, closing, and threads at once.
#include "telemetry/database/RunList.h"

#include "platform/fileops/tests/support/FakeFileOperations.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using telemetry::RunGuard;
using telemetry::RunList;
using telemetry::RunListGuard;

// True when another thread gets the lock within the wait, i.e. nobody holds it.
// Runs lockAndUnlock on a thread of its own; the future is ready once it has returned.
std::future<void> lockOnAnotherThread(std::function<void()> lockAndUnlock)
{
    // Unlike one from std::async, a packaged_task's future does not block when it is destroyed, so
    // a caller whose wait timed out can go on while the thread still waits for its lock.
    std::packaged_task<void()> task(std::move(lockAndUnlock));
    std::future<void> finished = task.get_future();
    std::thread(std::move(task)).detach();
    return finished;
}

// Ten seconds is only the upper limit: a free lock answers at once. The caller must not hold the
// lock itself, since the other thread would then wait for it.
bool freeToLockExclusively(std::function<void()> lockAndUnlock)
{
    return lockOnAnotherThread(std::move(lockAndUnlock)).wait_for(std::chrono::seconds(10))
        == std::future_status::ready;
}

// Waits, up to ten seconds, until the thread of this process sleeps: it waits for a lock. False when it did not.
bool waitUntilAsleep(pid_t thread)
{
    // The directory is named after the kernel's thread id, so callers pass what gettid() returns,
    // not a std::thread::id.
    const std::string stat = "/proc/self/task/" + std::to_string(thread) + "/stat";
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
        std::ifstream file(stat);
        std::string text;
        std::getline(file, text);
        // The state follows the name, which closes with the last ")".
        const size_t name = text.rfind(')');
        // The state letter comes two places after the bracket: in "12 (run) S" the bracket is at 7
        // and the state at 9. An unreadable file leaves the text empty, finds no bracket and is
        // tried again.
        if (name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S')
            return true;
    }
    return false;
}

// Asks for the exclusive lock, so a guard that holds the list merely shared also makes this false.
bool listIsFree(RunList& list)
{
    return freeToLockExclusively([&list] { RunListGuard guard(true, list); });
}

// Locks the run directly and leaves the list alone, so it also works for a run that has been
// closed, as long as the object still exists.
bool runIsFree(telemetry::Run& run)
{
    return freeToLockExclusively([&run] {
        run.lock(true);
        run.unlock(true);
    });
}

// The guard ends with the call, so the list is free again when the caller goes on to take other
// guards.
uint32_t addRun(RunList& list)
{
    RunListGuard guard(true, list);
    return list.addRun();
}

void closeRun(RunList& list, uint32_t id)
{
    RunListGuard guard(true, list);
    list.closeRun(id);
}

// A closed run is gone from the list; its id is never handed out again, since scripts know runs by id.
TEST(RunList, IdsGrowWithoutGapsAndClosedRunsAreGone)
{
    RunList list;
    EXPECT_EQ(addRun(list), 0u);
    EXPECT_EQ(addRun(list), 1u);
    closeRun(list, 1);
    // Closing an id twice is allowed and changes nothing: the next run still gets id 2.
    closeRun(list, 1);
    EXPECT_EQ(addRun(list), 2u);
    closeRun(list, 0);
    EXPECT_EQ(addRun(list), 3u);
    RunListGuard guard(false, list);
    // The size counts the ids given out, closed runs included: four were added and two are open.
    // Id 4 below is therefore the first one never given.
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list.openIds(), (std::vector<uint32_t>{2, 3}));
    for (uint32_t id : {0u, 1u, 4u})
        EXPECT_FALSE(list.isOpen(id)) << id;
    EXPECT_TRUE(list.isOpen(2));
}

// The data-processing thread holds its run's lock without the list's: closing the run waits for it to let go before the
// run is freed (the address sanitizer would see a use of it after).
TEST(RunList, ARunHeldByItsLockAloneIsFreedOnlyOnceLetGo)
{
    RunList list;
    addRun(list);
    telemetry::Run* held = nullptr;
    {
        RunListGuard guard(false, list);
        // The run comes back with its lock held exclusively. The list's guard ends with this block
        // but the run's lock stays, until the unlock further down.
        held = list.getRun(0, true);
    }
    ASSERT_NE(held, nullptr);
    std::atomic<pid_t> closer{0};
    std::future<void> closed = lockOnAnotherThread([&] {
        // Published before closing starts, because the thread may block in there; zero means that
        // it has not run yet.
        closer = static_cast<pid_t>(::gettid());
        closeRun(list, 0);
    });
    while (closer == 0)
        std::this_thread::yield();
    EXPECT_TRUE(waitUntilAsleep(closer)) << "closing waits for the run's lock";
    EXPECT_NE(held->database, nullptr) << "the run is whole while held";
    telemetry::internString(held->database->strings, "still decoding");
    // The closing thread keeps the list's exclusive lock while it waits for the run, so taking a
    // list guard before this unlock would leave both threads waiting for each other.
    held->unlock(true);
    EXPECT_EQ(closed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    RunListGuard guard(false, list);
    EXPECT_FALSE(list.isOpen(0));
    EXPECT_TRUE(list.openIds().empty());
}

TEST(RunList, UnknownAndClosedRunsComeBackNullWithOnlyTheListLockHeld)
{
    RunList list;
    addRun(list);
    addRun(list);
    closeRun(list, 1);

    // A closed id, the first id not yet given, and the largest possible one.
    for (uint32_t id : {1u, 2u, static_cast<uint32_t>(-1)}) {
        {
            RunGuard guard(id, true, list);
            EXPECT_EQ(guard.run(), nullptr) << id;
            EXPECT_FALSE(guard.holdsRun());
            RunGuard reader(0, false, list);  // the list is held shared only
            EXPECT_NE(reader.run(), nullptr);
        }
        EXPECT_TRUE(listIsFree(list));
    }
}

TEST(RunList, GuardHoldsTheRunLockInItsModeUntilReleased)
{
    RunList list;
    addRun(list);
    telemetry::Run* run = nullptr;
    {
        RunGuard first(0, false, list);
        RunGuard second(0, false, list);  // shared holders do not exclude each other
        ASSERT_TRUE(first.holdsRun() && second.holdsRun());
        // The bare pointer outlives both guards; it stays valid because this test never closes the
        // run.
        run = first.run();
    }
    {
        RunGuard writer(0, true, list);
        ASSERT_TRUE(writer.holdsRun());
        // Locks the run without a RunGuard, so nothing but the run's own lock can keep this thread
        // out.
        std::future<void> reader = lockOnAnotherThread([run] {
            run->lock(false);
            run->unlock(false);
        });
        // A passing test spends this wait in full, hence the short limit; the wait after the
        // release ends as soon as the reader gets in and can afford a long one.
        EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
            << "a reader got in while the writer held the run";
        writer.releaseRun();
        EXPECT_FALSE(writer.holdsRun());
        EXPECT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "the reader stayed out after the writer let go";
        EXPECT_TRUE(runIsFree(*run));
    }
    // Checked again after the guard's end, as its destructor must not unlock a run that was
    // already released.
    EXPECT_TRUE(runIsFree(*run));
    EXPECT_TRUE(listIsFree(list));
}

// A reader that lets go of the run and takes it again while a writer waits comes back after the
// writer, also when it does so again and again.
TEST(RunList, WaitingWriterIsNotOvertakenByAReaderThatComesBack)
{
    RunList list;
    addRun(list);
    RunGuard reader(0, false, list);
    std::atomic<pid_t> asking{0};
    std::atomic<bool> written{false};
    std::thread writer([&] {
        asking = gettid();
        RunGuard guard(0, true, list);
        written = true;
    });
    while (asking == 0)
        std::this_thread::yield();
    // The writer has to be queued for the lock before the first pause, or there would be nobody
    // for the reader to overtake.
    EXPECT_TRUE(waitUntilAsleep(asking)) << "the writer never waited";
    // The pause lives for one turn of the loop: it lets go of the run and takes it back at the end
    // of the turn. The loop stops once the writer has been in.
    for (int comeback = 0; comeback < 3 && !written; ++comeback)
        telemetry::RunLockPause pause(reader);
    EXPECT_TRUE(written) << "the reader came back before the waiting writer";
    writer.join();
    ASSERT_TRUE(reader.holdsRun());
    telemetry::Run* run = reader.run();
    std::future<void> late = lockOnAnotherThread([run] {
        run->lock(true);
        run->unlock(true);
    });
    // An exclusive request that stays out shows that the reader really has its lock back after the
    // pauses, beyond what holdsRun() reports.
    EXPECT_EQ(late.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the reader does not hold the run again";
    reader.releaseRun();
    EXPECT_EQ(late.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(RunList, RunClosedWhileAGuardWaitsForItComesBackNullWithNothingHeld)
{
    RunList list;
    addRun(list);
    telemetry::Run* run = nullptr;
    {
        RunListGuard guard(false, list);
        run = list.getRun(0, false);
        // Only the pointer is wanted here, so the shared lock that getRun took is given back at
        // once; otherwise the exclusive lock below would never be granted.
        run->unlock(false);
    }
    run->lock(true);  // the run is busy, e.g. being fed

    std::atomic<pid_t> waiting{0};
    std::promise<std::pair<telemetry::Run*, bool>> outcome;
    std::thread reader([&] {
        waiting = gettid();
        RunGuard guard(0, false, list);
        outcome.set_value({guard.run(), guard.holdsRun()});
    });
    while (waiting == 0)
        std::this_thread::yield();
    EXPECT_TRUE(waitUntilAsleep(waiting)) << "the reader never waited";
    // Closes the run itself under its exclusive lock, without a list guard. The reader found the
    // run open, so it has to notice the closing once it gets the lock.
    run->close();
    run->unlock(true);
    reader.join();

    const auto [found, holds] = outcome.get_future().get();
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(holds);
    EXPECT_TRUE(runIsFree(*run));
    EXPECT_TRUE(listIsFree(list));
}

TEST(RunList, FailingCloseLeavesTheRunClosedAndTheListFree)
{
    platform::testing::FakeFileOperations files;
    RunList list(files);
    addRun(list);
    std::filesystem::path capture;
    {
        RunGuard guard(0, true, list);
        // Gives the run a capture file, so that closing it has something to remove and can fail.
        guard.run()->openCaptureFile(nullptr, ".kvl");
        capture = guard.run()->path();
    }
    files.failures["remove"] = {1, std::make_error_code(std::errc::permission_denied)};
    {
        RunListGuard guard(true, list);
        EXPECT_THROW(list.closeRun(0), std::filesystem::filesystem_error);
        EXPECT_FALSE(list.isOpen(0));
        EXPECT_EQ(list.getRun(0, false), nullptr);
        list.closeRun(0);  // already closed: returns at once
    }
    // One attempt for two calls of closeRun: the second did not try to remove the file again.
    EXPECT_EQ(files.attempts["remove"], 1);
    EXPECT_TRUE(listIsFree(list));
    // The refused removal can leave the capture on disk, so the real file system deletes it; a
    // file that is not there is no error.
    std::filesystem::remove(capture);
}

TEST(RunList, CloseAllRunsClosesEveryRunOnce)
{
    RunList empty;
    {
        RunListGuard guard(true, empty);
        empty.closeAllRuns();
        EXPECT_EQ(empty.size(), 0u);
    }
    RunList list;
    for (int i = 0; i < 3; ++i)
        addRun(list);
    // Leaves a closed run between two open ones, which closeAllRuns has to pass over.
    closeRun(list, 1);
    RunListGuard guard(true, list);
    list.closeAllRuns();
    for (uint32_t id = 0; id < 3; ++id)
        EXPECT_EQ(list.getRun(id, false), nullptr);
}

TEST(RunList, ThreadsAddLookUpAndCloseRunsAtOnce)
{
    RunList list;
    constexpr int addersRuns = 60;
    std::atomic<bool> adding{true};
    std::atomic<int> broken{0};

    std::vector<std::thread> threads;
    // Sized before the threads start; each adder appends to its own vector, so these need no lock.
    std::vector<std::vector<uint32_t>> added(2);
    for (int a = 0; a < 2; ++a)
        threads.emplace_back([&, a] {
            for (int i = 0; i < addersRuns; ++i)
                added[a].push_back(addRun(list));
        });
    for (int r = 0; r < 4; ++r)
        threads.emplace_back([&, r] {
            std::mt19937 random(r);
            // At least 500 turns, so that the readers do their share even when the adders finish
            // early.
            for (int i = 0; adding || i < 500; ++i) {
                const bool exclusive = random() % 3 == 0;
                uint32_t size;
                {
                    RunListGuard guard(false, list);
                    size = list.size();
                }
                // With size 5 this picks 0 to 5, so the first unused id is asked for as well. The
                // size may be outdated by now, and the run may be closed: a null run is a normal
                // outcome here.
                RunGuard guard(size ? random() % (size + 1) : 0, exclusive, list);
                if (!guard.run())
                    continue;
                // Closing must wait for the guard, so a run that is held has to keep its database.
                // Exclusive holders add strings to it, shared ones only read.
                if (!guard.run()->database)
                    ++broken;
                else if (exclusive)
                    telemetry::internString(guard.run()->database->strings, "reader " + std::to_string(r));
                else
                    broken += guard.run()->database->strings.getString(1) == nullptr;
            }
        });
    threads.emplace_back([&] {
        std::mt19937 random(99);
        while (adding) {
            RunListGuard guard(true, list);
            // Size and close share one guard, which keeps the id in range; picking a run that is
            // already closed does no harm.
            if (list.size())
                list.closeRun(random() % list.size());
        }
    });

    // The first two threads are the adders. They are joined before the flag drops, as the others
    // run until then and joining them first would hang.
    threads[0].join();
    threads[1].join();
    adding = false;
    for (std::size_t t = 2; t < threads.size(); ++t)
        threads[t].join();

    EXPECT_EQ(broken, 0);
    // Two adders with 60 runs each give 120 ids. All of them being below 120 and none repeated
    // means that every id was given exactly once.
    std::vector<bool> seen(2 * addersRuns, false);
    for (const auto& ids : added)
        for (uint32_t id : ids) {
            ASSERT_LT(id, seen.size());
            EXPECT_FALSE(seen[id]) << "id " << id << " given twice";
            seen[id] = true;
        }
    RunListGuard guard(true, list);
    EXPECT_EQ(list.size(), 2u * addersRuns);
    list.closeAllRuns();
    EXPECT_TRUE(list.getRun(0, false) == nullptr);
}

}
