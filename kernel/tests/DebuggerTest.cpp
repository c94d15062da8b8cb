// The debugger in the library: opening and terminating, universes that join and leave it, code
// capture, the prototype set and the IDE activation stand-in.
#include "kernel/tests/support/KernelTesting.h"
#include "kernel/source/debugger/DebuggerObject.h"
#include "kernel/tests/support/LoopbackHttp.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

using namespace kernel::testing;

namespace {

// Lets a unique_ptr own a debugger, so it is terminated even when a failed ASSERT leaves the test
// early. unique_ptr does not call the deleter for null, so a failed open needs no special case.
struct DebuggerCloser {
    void operator()(ZtDebugger* debugger) const { KrDebugger_terminate(debugger); }
};
using DebuggerPtr = std::unique_ptr<ZtDebugger, DebuggerCloser>;

DebuggerPtr openDebugger()
{
    // Port 0 lets the system pick a free port, so tests do not collide with other programs. The
    // real port has to be asked for afterwards.
    DebuggerPtr debugger(KrDebugger_open("0"));
    // A fatal gtest assertion cannot be used in a function that returns a value, so an exception
    // ends the test instead.
    if (!debugger)
        throw std::runtime_error("the debugger did not open");
    return debugger;
}

// Asks over HTTP, as a real client does, so the answer also shows that the server is running.
std::string listThreads(const ZtDebugger* debugger)
{
    return httpRequest(std::stoi(KrDebugger_getListeningPorts(debugger)), "GET", "/listThreads").body;
}

int portOf(const ZtDebugger* debugger)
{
    return std::stoi(KrDebugger_getListeningPorts(debugger));
}

// The whole answer when no universe has joined. Tests compare with it exactly to see that a
// request was served normally.
const char* const noThreads = "return {\n\t{\n\t},\n\tmessage = \"listThreads\",\n}";

double secondsSince(std::chrono::steady_clock::time_point start)
{
    // The steady clock is not moved by changes of the system time, so the limits tested with it
    // hold.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Gives a state's universe a fixed number of bytes beyond what it holds now, over its own allocator.
class MemoryBudget {
public:
    MemoryBudget(lua_State* L, size_t bytes) : state_(L)
    {
        // The old allocator and its data are saved and the budget set before the swap, because Lua
        // may call the new allocator as soon as it is installed.
        original_ = lua_getallocf(L, &originalData_);
        left_ = bytes;
        lua_setallocf(L, allocate, this);
    }
    // The state must still be open here, so a budget has to go out of scope before its debugger is
    // terminated.
    ~MemoryBudget() { lua_setallocf(state_, original_, originalData_); }
    // Lua holds this object's address as allocator data, so a copy would be restored twice and the
    // address would not follow a move.
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

private:
    static void* allocate(void* data, void* block, size_t oldSize, size_t size)
    {
        auto* self = static_cast<MemoryBudget*>(data);
        // Only growth can be refused, as Lua expects freeing and shrinking to succeed. Testing
        // size > oldSize first also keeps the unsigned subtraction from wrapping. With 100 bytes
        // left, growing a block from 40 to 120 needs 80 and passes. A further growth by 30 gets
        // null, Lua's sign for out of memory.
        if (size > oldSize && size - oldSize > self->left_)
            return nullptr;
        void* result = self->original_(self->originalData_, block, oldSize, size);
        // Null together with size 0 is a successful free, and its bytes go back to the budget.
        // Null for any other size is a failure of the underlying allocator, which leaves the old
        // block and so the budget unchanged.
        if (result || size == 0)
            self->left_ = self->left_ + oldSize - size;
        return result;
    }

    lua_State* state_;
    lua_Alloc original_;
    void* originalData_ = nullptr;
    size_t left_;
};

int chunksCaptured = 0;
// The hook that was installed before countingHook. It has to be set before a chunk is loaded,
// because countingHook calls it without a check.
ZtCodeCaptureHook debuggersHook = nullptr;

// Counts a chunk and passes it on unchanged, so the debugger's own capturing keeps working while
// the test watches.
void countingHook(lua_State* L, const char* buffer, size_t length, const char* chunkName)
{
    ++chunksCaptured;
    debuggersHook(L, buffer, length, chunkName);
}

}

TEST(Debugger, TerminateEndsTheServerAndOnlyLoopbackPortsOpen)
{
    ::testing::internal::CaptureStdout();
    // An address that listens on all interfaces is refused, as is a null address. Both return null
    // and print a line instead of raising an error.
    EXPECT_EQ(KrDebugger_open("0.0.0.0:0"), nullptr);
    EXPECT_EQ(KrDebugger_open(nullptr), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Cannot listen on 0.0.0.0:0\nCannot listen on (null)\n");

    ZtDebugger* debugger = KrDebugger_open("127.0.0.1:0");
    ASSERT_NE(debugger, nullptr);
    // Kept as a number because the debugger cannot be asked for its port once it has been
    // terminated.
    const int port = std::stoi(KrDebugger_getListeningPorts(debugger));
    EXPECT_GT(port, 0);
    EXPECT_EQ(listThreads(debugger), "return {\n\t{\n\t},\n\tmessage = \"listThreads\",\n}");
    KrDebugger_terminate(debugger);
    // Uses the saved port: with the server ended there is no answer at all, not even an error
    // status.
    EXPECT_FALSE(httpRequest(port, "GET", "/listThreads").answered);
}

TEST(Debugger, UniversesJoinWhenOpenedAndLeaveWhenClosed)
{
    DebuggerPtr debugger = openDebugger();
    // The universe joins by being opened with the debugger. The second has no name and is listed
    // as "Unnamed".
    ZtLuaUniverse* first = ZtLuaUniverse_open(debugger.get(), "First");
    ZtLuaUniverse* second = ZtLuaUniverse_open(debugger.get(), nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string both = listThreads(debugger.get());
    EXPECT_NE(both.find("name = \"First\""), std::string::npos) << both;
    EXPECT_NE(both.find("name = \"Unnamed\""), std::string::npos) << both;
    // Closing one universe must take out its own entry only, so the other is looked for again.
    ZtLuaUniverse_close(first);
    const std::string one = listThreads(debugger.get());
    EXPECT_EQ(one.find("name = \"First\""), std::string::npos) << one;
    EXPECT_NE(one.find("name = \"Unnamed\""), std::string::npos) << one;
    ZtLuaUniverse_close(second);
    EXPECT_EQ(listThreads(debugger.get()), "return {\n\t{\n\t},\n\tmessage = \"listThreads\",\n}");
}

TEST(Debugger, EachChunkIsCapturedOnceAndReadsAndWritesItsRealEnvironment)
{
    DebuggerPtr debugger = openDebugger();
    UniversePtr universe(ZtLuaUniverse_open(debugger.get(), "Capture"));
    ASSERT_TRUE(universe);
    lua_State* L = ZtLuaState_open(universe.get());
    // Setting a hook returns the one it replaces. That is the debugger's own, and countingHook
    // needs it to forward to.
    debuggersHook = ZtLua_setCodeCaptureHook(universe.get(), countingHook);
    ASSERT_NE(debuggersHook, nullptr);
    EXPECT_EQ(ZtLua_setCodeCapturing(universe.get(), 1), 1);
    // Chunks captured during the set-up do not count.
    chunksCaptured = 0;
    lua_pushnil(L);
    ASSERT_EQ(ZtLua_loadChunkFromString(L, "x = (x or 0) + 1 return x, y", "=captured"), 0);
    EXPECT_EQ(chunksCaptured, 1);
    // Pushes the captured source above the function, and the pop below brings the function back to
    // the top.
    EXPECT_EQ(ZtLua_getFunctionCodeChunk(L, -1), 1);
    EXPECT_STREQ(lua_tostring(L, -1), "x = (x or 0) + 1 return x, y");
    lua_pop(L, 1);
    // Sets y after the chunk was loaded but before it runs, so the chunk can see it only by
    // reading the real globals at run time. The call below expects the loaded function still on
    // top, so runChunk has to leave the stack as it found it.
    EXPECT_EQ(runChunk(L, "y = 'global'").status, 0);
    // Asks for two results: x, which was nil and becomes 0 + 1 = 1, and y from the chunk just run.
    lua_call(L, 0, 2);
    EXPECT_EQ(lua_tointeger(L, -2), 1);
    EXPECT_STREQ(lua_tostring(L, -1), "global");
    lua_settop(L, 0);
    EXPECT_EQ(runChunk(L, "return x").message, "1") << "the chunk wrote the real global";
    ZtLuaState_close(L);
}

TEST(Debugger, PrototypeSetReachesEveryFunctionAndLogsAFailedErase)
{
    DebuggerPtr debugger = openDebugger();
    ZtLuaUniverse* universe = ZtLuaUniverse_open(debugger.get(), "Prototypes");
    ASSERT_NE(universe, nullptr);
    lua_State* L = ZtLuaState_open(universe);
    ASSERT_EQ(runChunk(L, "function f()\n  local a = 1\n  return a\nend\nfunction g()\n  return 2\nend").status, 0);
    EXPECT_EQ(ZtLua_addBreakpointToProtos(L, "=t", 2, 1, nullptr), 1);
    EXPECT_EQ(ZtLua_addBreakpointToProtos(L, "=t", 6, 1, nullptr), 1);
    EXPECT_EQ(ZtLua_addBreakpointToProtos(L, "=other", 2, 1, nullptr), 0);
    EXPECT_EQ(ZtLua_addBreakpointToProtos(L, "=t", 6, 0, nullptr), 1);
    EXPECT_EQ(ZtLua_addBreakpointToProtos(L, "=t", 6, 0, nullptr), 0);
    // The breakpoint in f is still set at this point, with no hook to call. The sum 1 + 2 shows
    // that the halted instruction was carried out and not skipped.
    EXPECT_EQ(runChunk(L, "return f() + g()").message, "3") << "a halt without a hook runs its instruction";

    // With a set that never saw them, closing frees prototypes the set cannot erase.
    ZtLuaInternalProtos_deleteProtos(ZtLuaUniverse_getProtos(universe));
    // The new set is empty, so erasing a prototype of this universe from it removes 0 entries
    // where 1 is expected.
    ZtLuaUniverse_setProtos(universe, ZtLuaInternalProtos_newProtos());
    ZtLuaState_close(L);
    // Made just before the universe is closed, as the message expected below is logged during that
    // call.
    CapturedLog log;
    ZtLuaUniverse_close(universe);
    const std::string text = log.text();
    EXPECT_NE(text.find("L: Assertion failed: 1 == protoSet->erase( vproto ) at kernel/source/debugger/ProtoSet:"),
        std::string::npos) << text;
}

TEST(Debugger, IdeActivationWithoutAnIdeWindowReportsAndRunsOn)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    // Calls the function the way a halt hook would, with the halt's message as its one argument,
    // and returns its boolean result: true when execution should stay halted. The result is
    // popped, so the stack is the same after each call.
    const auto activate = [L](const char* message) {
        lua_pushcfunction(L, activateRemoteLuaDebugger_L);
        lua_pushstring(L, message);
        lua_call(L, 1, 1);
        const bool staysHalted = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return staysHalted;
    };
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(activate("halt hit: @a.lua:3 (0+2)\n")) << "without a main window the IDE comes by HTTP";
    // Any address that is not null serves as a window here, and no IDE stands behind it.
    int window = 0;
    KrHooks_setMainWindow(&window);
    EXPECT_FALSE(activate("halt hit: @a.lua:3 (0+2)\n"));
    // Takes out the pointer to the local variable before that variable goes out of scope.
    KrHooks_setMainWindow(nullptr);
    // The message appears once for the two calls.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "halt hit: @a.lua:3 (0+2)\n");
    ZtLuaState_close(L);
}

// Bodies run where the stack is as large as the main thread's, and one that runs out of memory
// gets an error answer without ending the debugger's request thread.
TEST(Debugger, DemandingBodiesAreAnsweredAndTheNextRequestIsServed)
{
    DebuggerPtr debugger = openDebugger();
    const int port = portOf(debugger.get());
    // Each level calls gsub, whose callback starts the next one, so 40 levels of C and Lua calls
    // lie on the thread's stack at once. The inner parentheses cut gsub's two results down to one
    // string.
    const std::string nested = "s = {} local function f(n) if n == 0 then return '' end "
                               "return (('x'):gsub('x', function() return f(n - 1) end)) end f(40)";
    EXPECT_EQ(httpRequest(port, "POST", "/listThreads", &nested).body, noThreads);

    // The table is also stored in s, so what it holds stays reachable and the collector cannot
    // make room while the loop runs.
    const std::string greedy = "local t = {} s = t for i = 1, 1e9 do t[i] = ('x'):rep(64) .. i end";
    {
        // 4 << 20 is 4 MiB beyond what the debugger's own state holds now. The block ends the
        // budget before the last request and before the debugger is terminated.
        MemoryBudget budget(debugger->state, 4 << 20);
        const HttpAnswer exhausted = httpRequest(port, "POST", "/listThreads", &greedy);
        // A failure in the posted code is still a regular HTTP answer. Only the message field in
        // the body tells it from a success.
        EXPECT_EQ(exhausted.status, 200);
        EXPECT_NE(exhausted.body.find("message = \"error\""), std::string::npos) << exhausted.body;
        // The budget is still in force, so this succeeds only if the memory taken by the failed
        // body can be collected again.
        EXPECT_EQ(httpRequest(port, "GET", "/listThreads").body, noThreads);
    }
    EXPECT_EQ(httpRequest(port, "GET", "/listThreads").body, noThreads);
}

// A client that connects and sends nothing holds the server only until its request times out.
TEST(Debugger, AStalledClientDoesNotKeepOthersWaiting)
{
    DebuggerPtr debugger = openDebugger();
    const int port = portOf(debugger.get());
    char error[256] = {};
    // The 0 after the port asks for a connection without TLS.
    mg_connection* stalled = mg_connect_client("127.0.0.1", port, 0, error, sizeof error);
    ASSERT_NE(stalled, nullptr) << error;
    // Sends the request line without the blank line that ends the headers, so the server has to go
    // on waiting for the rest.
    mg_printf(stalled, "GET /listThreads HTTP/1.1\r\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(httpRequest(port, "GET", "/listThreads").body, noThreads);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Closed only after the measurement, so the stalled request stays open while the other one is
    // served.
    mg_close_connection(stalled);
}

// Connections that send nothing, however many, give way to a client that sends its request.
TEST(Debugger, IdleConnectionsDoNotKeepAClientWaiting)
{
    DebuggerPtr debugger = openDebugger();
    const int port = portOf(debugger.get());
    // Holds the sockets open until the test ends. Being declared after the debugger, they are
    // closed before it is terminated.
    std::vector<LoopbackSocket> idle;
    for (int i = 0; i < 300; ++i) {
        idle.emplace_back(port);
        // Stops at the first failure, because the test means something only if all 300 connections
        // really stand.
        ASSERT_TRUE(idle.back().connected());
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(httpRequest(port, "GET", "/listThreads").body, noThreads);
    EXPECT_LT(secondsSince(start), 5);
}

// A client that trickles its body a byte at a time is dropped at the request's deadline, and the
// server answers others meanwhile.
TEST(Debugger, ATricklingClientIsDroppedAtItsDeadline)
{
    DebuggerPtr debugger = openDebugger();
    const int port = portOf(debugger.get());
    LoopbackSocket trickling(port);
    // Announces 100000 body bytes but sends one, so the request remains incomplete for far longer
    // than the test runs.
    ASSERT_TRUE(trickling.send("POST /listThreads HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nContent-Length: 100000\r\n\r\ns"));
    const auto start = std::chrono::steady_clock::now();
    bool answeredMeanwhile = false;
    // Each round adds one byte, so the connection is never idle for long and only a limit on the
    // whole request can end it. The loop stops when the server closes the connection, or after 30
    // seconds if it does not.
    while (trickling.send(" ") && !trickling.closedWithin(std::chrono::milliseconds(200))
        && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        // Runs once, after two seconds, when the slow request is well under way. The other client
        // then has to be served within two seconds.
        if (!answeredMeanwhile && std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) {
            const auto asked = std::chrono::steady_clock::now();
            EXPECT_EQ(httpRequest(port, "GET", "/listThreads").body, noThreads);
            EXPECT_LT(secondsSince(asked), 2);
            answeredMeanwhile = true;
        }
    }
    // Fails if the slow client was dropped before the two seconds were over, since the second
    // client was then not tried.
    EXPECT_TRUE(answeredMeanwhile);
    // The limit lies well below the loop's own 30 seconds, so reaching that end without being
    // dropped fails the test.
    EXPECT_LT(secondsSince(start), 15);
}

// Posted code that never ends is stopped and answered, and the debugger goes on serving.
TEST(Debugger, PostedCodeThatRunsTooLongIsAnswered)
{
    DebuggerPtr debugger = openDebugger();
    const int port = portOf(debugger.get());
    // The first body loops while it is run. The second ends at once and leaves a function in s,
    // which loops only when it is called later, so the time limit has to cover that call as well.
    // It also spends much of its time inside gsub, a C function.
    for (const std::string body : {"while true do end",
             "s = function() local n = 0 while true do n = n + #(('x'):rep(100):gsub('x', 'yy')) end end"}) {
        SCOPED_TRACE(body);
        const auto start = std::chrono::steady_clock::now();
        const HttpAnswer answer = httpRequest(port, "POST", "/listThreads", &body);
        EXPECT_EQ(answer.body, "return {\n\t\"the code ran too long\",\n\tmessage = \"error\",\n}");
        EXPECT_LT(secondsSince(start), 10);
        // Each stopped body is followed by a normal request, so a debugger left stuck by the first
        // would show before the second is posted.
        EXPECT_EQ(httpRequest(port, "GET", "/listThreads").body, noThreads);
    }
}

// A web page may send requests to the loopback port: every request that carries a header only
// browsers send, or a Host other than the debugger's own address, is refused unread.
TEST(Debugger, RequestsFromWebPagesAreRefused)
{
    DebuggerPtr debugger = openDebugger();
    const int port = portOf(debugger.get());
    const std::string portText = std::to_string(port);
    // The extra headers sent with one request, and the HTTP status expected for them.
    struct Case {
        std::vector<std::string> headers;
        int status;
    };
    const Case cases[] = {
        {{"Origin: http://example.com"}, 403},
        {{"Origin: null", "Content-Type: text/plain"}, 403},
        {{"Sec-Fetch-Site: cross-site", "Sec-Fetch-Mode: no-cors"}, 403},
        {{"Referer: http://example.com/page.html"}, 403},
        {{"Host: example.com:" + portText}, 403},
        {{"Host: 127.0.0.1.example.com:" + portText}, 403},
        {{"Host: 127.0.0.1:1"}, 403},
        {{"Host: 127.0.0.1"}, 403},
        {{"Host: localhost:" + portText}, 200},
        {{"Host: LocalHost:" + portText}, 200},
        {{"Host: 127.0.0.1:" + portText}, 200},
    };
    const std::string body = "s = {}";
    for (const Case& c : cases) {
        // The last header names the case in a failure report.
        SCOPED_TRACE(c.headers.back());
        const HttpAnswer answer = httpRequest(port, "POST", "/listThreads", &body, c.headers);
        EXPECT_EQ(answer.status, c.status);
        // A refusal has an empty body, so the sender learns nothing from it beyond the status.
        EXPECT_EQ(answer.body, c.status == 200 ? noThreads : "");
    }
}
