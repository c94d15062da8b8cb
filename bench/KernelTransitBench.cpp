// Transit queues: enqueue plus dequeue of a nested 100-entry table beside a script deep copy of the
// same table, and round trips between two universes on two threads. Prints figures, asserts nothing.
#include "kernel/Tessivar.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Ten groups of ten entries, numbers and strings.
const char* const setUp = R"(
table100 = {}
for i = 1, 10 do
  local group = {}
  for j = 1, 10 do group[j] = j % 2 == 0 and ('entry ' .. i .. '.' .. j) or i * j end
  table100['group' .. i] = group
end
function deepCopy(t)
  local copy = {}
  for k, v in pairs(t) do
    if type(v) == 'table' then v = deepCopy(v) end
    copy[k] = v
  end
  return copy
end
)";

// timeChunk passes the arguments as the count, then the named globals in order, so this chunk
// takes n, q, t while the one below takes n, t. Each turn takes out what it put in, so the queue
// does not grow with n.
const char* const transitLoop = "local n, q, t = ... for i = 1, n do q:enqueue(t) local c = q:dequeue(false) end";
const char* const copyLoop = "local n, t = ... for i = 1, n do local c = deepCopy(t) end";
// This loop runs in the worker universe and the next one in the main universe. Every ping waits on
// one echo, so both must be given the same n.
const char* const echoLoop = "local n = ... for i = 1, n do outbox:enqueue(inbox:dequeue()) end";
const char* const pingLoop = "local n = ... for i = 1, n do inbox:enqueue(i) outbox:dequeue() end";

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the chunk with n and the named globals as arguments; seconds taken.
double timeChunk(lua_State* L, const char* chunk, int n, const char* first = nullptr, const char* second = nullptr)
{
    // The chunk is compiled and its arguments pushed before the clock starts, so only the call
    // itself is timed.
    luaL_loadstring(L, chunk);
    lua_pushinteger(L, n);
    int count = 1;
    // A null name is skipped. With "queue" and "table100" the count ends at 3, with no names it
    // stays at 1 for n alone.
    for (const char* name : {first, second}) {
        if (name) {
            lua_getglobal(L, name);
            ++count;
        }
    }
    const Clock::time_point start = Clock::now();
    // No results are kept, and a failure pops its message, so the stack ends as it began either
    // way. After a failure the returned time covers only the part that ran.
    if (lua_pcall(L, count, 0, 0) != 0) {
        std::printf("  failed: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    return secondsSince(start);
}

// Sets a new queue as the global in both states.
void shareQueue(lua_State* L, lua_State* other, const char* name)
{
    lua_pushcfunction(L, ZtTransitQueue_new_L);
    lua_call(L, 0, 1);
    // The copy comes first because the queue has to be on top of L's stack, and the second
    // lua_setglobal pops it from there.
    ZtDirectObject_copyFromLuaStateToLuaState(L, -1, other, 0);
    lua_setglobal(other, name);
    lua_setglobal(L, name);
}

}

int main()
{
    KrInit();
    ZtLuaUniverse* mainUniverse = ZtLuaUniverse_open(nullptr, "Main Universe");
    ZtLuaUniverse* workerUniverse = ZtLuaUniverse_open(nullptr, "Worker Universe");
    lua_State* L = ZtLuaState_open(mainUniverse);
    lua_State* worker = ZtLuaState_open(workerUniverse);
    luaL_dostring(L, setUp);
    lua_pushcfunction(L, ZtTransitQueue_new_L);
    lua_call(L, 0, 1);
    lua_setglobal(L, "queue");

    constexpr int copies = 20000;
    // A warm-up of 2,000 copies whose time is thrown away.
    timeChunk(L, transitLoop, copies / 10, "queue", "table100");
    std::printf("nested 100-entry table, per copy:\n");
    // Seconds for all copies become microseconds for one: 0.1 s over 20,000 copies is 5 us.
    std::printf("  enqueue + dequeue     %8.2f us\n", timeChunk(L, transitLoop, copies, "queue", "table100") / copies * 1e6);
    std::printf("  script deep copy      %8.2f us\n", timeChunk(L, copyLoop, copies, "table100") / copies * 1e6);

    shareQueue(L, worker, "inbox");
    shareQueue(L, worker, "outbox");
    constexpr int trips = 50000;
    // From here until the join the worker state belongs to the echo thread and L to this one,
    // which is why both queues are shared beforehand.
    std::thread echo([worker] { timeChunk(worker, echoLoop, trips); });
    const double seconds = timeChunk(L, pingLoop, trips);
    echo.join();
    std::printf("numbers between two universes on two threads:\n");
    std::printf("  round trips           %8.0f per second\n", trips / seconds);

    // The thread has been joined by now, so nothing still runs in the worker state. Each state is
    // closed before its universe.
    ZtLuaState_close(worker);
    ZtLuaState_close(L);
    ZtLuaUniverse_close(workerUniverse);
    ZtLuaUniverse_close(mainUniverse);
    return 0;
}
