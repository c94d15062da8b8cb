// Thread utilities and the kernel on several threads.
#include "kernel/tests/support/KernelTesting.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace kernel::testing;

namespace {

struct Locks {
    ZtMutex* mutex = ZtMutex_new();
    ZtConditionLock* condition = ZtConditionLock_new(mutex);
    ~Locks()
    {
        ZtConditionLock_delete(condition);
        ZtMutex_delete(mutex);
    }
};

std::atomic<int> onceCalls{0};

void countOnce()
{
    ++onceCalls;
}

// The thread's own texts through pcall, many times over; the number that came back changed.
int raiseOwnTexts(lua_State* L, const std::string& tag)
{
    int mismatches = 0;
    for (int i = 0; i < 500; ++i) {
        const std::string text = tag + std::to_string(i);
        lua_getglobal(L, "error");
        lua_pushstring(L, text.c_str());
        lua_pushinteger(L, 0);
        if (lua_pcall(L, 2, 0, 0) != LUA_ERRRUN || text != lua_tostring(L, -1))
            ++mismatches;
        lua_settop(L, 0);
    }
    return mismatches;
}

}

// 0 waits until signalled; a positive time under a millisecond waits one; negative and NaN times out at once.
TEST(ThreadUtils, ConditionWaitsEndAsTheirTimeSays)
{
    Locks locks;
    ZtMutexScope scope(locks.mutex);
    for (double seconds : {0.0005, -1.0, std::nan("")}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ZtConditionLock_wait(locks.condition, seconds), 1) << seconds;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << seconds;
    }

    bool signalled = false;
    std::thread signaller([&] {
        ZtMutexScope signalling(locks.mutex);
        signalled = true;
        ZtConditionLock_signal(locks.condition);
    });
    int result = 0;
    while (!signalled)
        result |= ZtConditionLock_wait(locks.condition, 0.0);
    EXPECT_EQ(result, 0);
    signaller.join();  // it let the mutex go before this thread woke
    EXPECT_EQ(ZtMutex_lock(nullptr), nullptr);
    EXPECT_EQ(ZtConditionLock_wait(nullptr, 1.0), 0);
}

TEST(ThreadUtils, DoOnceRunsOnceAcrossThreads)
{
    static const int key = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { ZtThreadUtils_doOnce(&key, countOnce); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(onceCalls, 1);
    EXPECT_TRUE(ZtThreadUtils_isCurrentThreadMainThread());
    EXPECT_NE(GetMainThreadID(), 0u);
}

// A copied scope takes the mutex once more, so when both are gone another thread can take it.
TEST(ThreadUtils, CopiedScopesReleaseWhatTheyTook)
{
    Locks locks;
    {
        ZtMutexScope first(locks.mutex);
        ZtMutexScope second(first);
        ZtMutexScope third(locks.mutex);
        third = second;
    }
    std::atomic<bool> taken{false};
    std::thread([&] {
        ZtMutexScope scope(locks.mutex);
        taken = true;
    }).detach();
    for (int i = 0; i < 500 && !taken; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(taken);
}

// Each thread's error texts stay its own, with the program's throwing hook in place.
TEST(ThreadUtils, TwoThreadsRaisingInTwoUniversesKeepTheirTexts)
{
    HookScope hooks(ThrowHook::throwing);
    UniversePtr first = openUniverse("first");
    UniversePtr second = openUniverse("second");
    lua_State* firstState = ZtLuaState_open(first.get());
    lua_State* secondState = ZtLuaState_open(second.get());
    int firstMismatches = -1, secondMismatches = -1;
    std::thread one([&] { firstMismatches = raiseOwnTexts(firstState, "first "); });
    std::thread two([&] { secondMismatches = raiseOwnTexts(secondState, "second "); });
    one.join();
    two.join();
    EXPECT_EQ(firstMismatches, 0);
    EXPECT_EQ(secondMismatches, 0);
    ZtLuaState_close(firstState);
    ZtLuaState_close(secondState);
}
