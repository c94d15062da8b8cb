// kernel-lua --debugger driven over HTTP as a script IDE drives it: the loopback-only server, a
// halted script inspected and stepped, requests that fail, breakpoints on a running loop, throws,
// breakpoints pulled from a fake IDE, code capture and coverage, /kill; and the table archiver
// every answer is written with.
#include "kernel/tests/support/LoopbackHttp.h"
#include "platform/testenv/RunProgram.h"
#include "tools/tests/kernel/DebugSession.h"
#include "tools/tests/kernel/TextFiles.h"

#include <boost/process.hpp>
#include <civetweb.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace kernel_lua::testing;

namespace {

namespace bp = boost::process;
namespace fs = std::filesystem;
using Values = std::vector<std::string>;

fs::path testFolder(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / name;
    fs::create_directories(folder);
    return folder;
}

bool haveStockLua()
{
    return !bp::search_path("lua5.1").empty();
}

#define REQUIRE_STOCK_LUA() \
    if (!haveStockLua()) \
    GTEST_SKIP() << "stock lua5.1 is not installed (tools/setup.sh installs it)"

// Lua expressions over /traceback's answer: the innermost frame and the reason.
const Values whereHalted = {"t[1][1].name", "t[1][1].currentline", "t[1].reason"};

// The local of that name in a /stack answer.
std::string localNamed(const std::string& name)
{
    return "(function() for _, e in next, t[1]['local'] do if e.name == '" + name + "' then return e end end end)()";
}

// Whether a socket listens on the port of an address in /proc/net/tcp form ("0100007F" is
// 127.0.0.1, "00000000" any address), or on any IPv6 address.
bool listening(const std::string& table, const std::string& address, int port)
{
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "%s:%04X", address.c_str(), port);
    std::istringstream lines(readText(table));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && (address.empty() ? local.size() > 5 && local.substr(local.size() - 5) == std::string(wanted)
                                              : local == wanted))
            return true;
    }
    return false;
}

// A fake IDE: answers every request with the breakpoint list and keeps the paths asked for; a
// stalling one sends the header of its answer and then nothing until it stops.
class FakeIde {
public:
    explicit FakeIde(std::string list, bool stalls = false) : list_(std::move(list)), stalls_(stalls)
    {
        mg_init_library(0);
        mg_callbacks callbacks{};
        callbacks.begin_request = answer;
        const char* options[] = {"listening_ports", "127.0.0.1:0", "num_threads", "1", nullptr};
        context_ = mg_start(&callbacks, this, options);
        mg_server_port ports[1] = {};
        if (context_ && mg_get_server_ports(context_, 1, ports) == 1)
            port_ = ports[0].port;
    }
    ~FakeIde() { stop(); }
    FakeIde(const FakeIde&) = delete;
    FakeIde& operator=(const FakeIde&) = delete;

    int port() const { return port_; }
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        if (context_)
            mg_stop(context_);
        context_ = nullptr;
    }
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    static int answer(mg_connection* connection)
    {
        auto* ide = static_cast<FakeIde*>(mg_get_user_data(mg_get_context(connection)));
        const mg_request_info* request = mg_get_request_info(connection);
        {
            std::lock_guard<std::mutex> lock(ide->mutex_);
            ide->requests_.push_back(std::string(request->local_uri) + "?" + (request->query_string ? request->query_string : ""));
        }
        mg_printf(connection, "HTTP/1.1 200 OK\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n", ide->list_.size());
        if (ide->stalls_) {
            std::unique_lock<std::mutex> lock(ide->mutex_);
            ide->released_.wait(lock, [ide] { return ide->stopping_; });
            return 200;
        }
        mg_write(connection, ide->list_.data(), ide->list_.size());
        return 200;
    }

    std::string list_;
    bool stalls_;
    bool stopping_ = false;
    std::condition_variable released_;
    mg_context* context_ = nullptr;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

using Exit = platform::testenv::ProgramOutcome;

Exit runKernelLua(const fs::path& folder, const std::vector<std::string>& arguments)
{
    return platform::testenv::runProgram(KERNEL_LUA, arguments, {folder, "", {}});
}

}

TEST(KernelLuaDebugger, ListensOnLoopbackOnlyAndRefusesOtherAddresses)
{
    const fs::path folder = testFolder("open");
    for (const char* ports : {"0.0.0.0:0", "127.0.0.1:0,127.0.0.1:0", "localhost:0", "0s", "70000", "127.0.0.1:"}) {
        SCOPED_TRACE(ports);
        const Exit run = runKernelLua(folder, {"--debugger", ports, "-e", "print('ran')"});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.out, std::string("Cannot listen on ") + ports + "\n");
        EXPECT_EQ(run.err, "kernel-lua: debugger could not start\n");
    }
    const Exit accepted = runKernelLua(folder, {"--debugger", "127.0.0.1:0", "-e", "print('ran')"});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_EQ(accepted.out, "ran\n");
    EXPECT_EQ(accepted.err.rfind("debugger listening on 127.0.0.1:", 0), 0u) << accepted.err;

    const fs::path disabled = testFolder("disabled");
    writeText(disabled / "config.lua", "ZtDebugger = { enabled = false }\n");
    const Exit off = runKernelLua(disabled, {"--debugger", "0", "-e", "print('ran')"});
    EXPECT_EQ(off.status, 3);
    EXPECT_EQ(off.err, "kernel-lua: debugger could not start\n");

    writeText(folder / "halt.lua", "halt()\nprint('after')\n");
    DebugSession session(folder, {"halt.lua"});
    ASSERT_TRUE(session.started()) << session.err();
    EXPECT_TRUE(listening("/proc/net/tcp", "0100007F", session.port()));
    EXPECT_FALSE(listening("/proc/net/tcp", "00000000", session.port()));
    EXPECT_FALSE(listening("/proc/net/tcp6", "", session.port()));
    ASSERT_TRUE(session.waitUntilThread(0));
    const kernel::testing::HttpAnswer killed = kernel::testing::httpRequest(session.port(), "GET", "/kill");
    EXPECT_FALSE(killed.answered && !killed.body.empty()) << "the process ends before it answers";
    EXPECT_EQ(session.finish(), 157);
    EXPECT_EQ(session.out(), "");
}

TEST(KernelLuaDebugger, HaltedScriptIsInspectedChangedAndResumed)
{
    REQUIRE_STOCK_LUA();
    const fs::path folder = testFolder("halted");
    const std::string script = "local function inner(x)\n"
                               "  return x * 2\n"
                               "end\n"
                               "local function outer(config)\n"
                               "  local scale = 1\n"
                               "  halt()\n"
                               "  local a = inner(scale)\n"
                               "  return a + inner(config.size)\n"
                               "end\n"
                               "print('sum', outer({name = 'settings', size = 3}))\n";
    writeText(folder / "halted.lua", script);
    DebugSession session(folder, {"halted.lua"});
    ASSERT_TRUE(session.started()) << session.err();
    ASSERT_TRUE(session.waitUntilThread(0)) << session.err();

    EXPECT_EQ(session.get("/listThreads"), "return {\n\t{\n\t\t{\n\t\t\thalted = true,\n\t\t\tid = 0,\n\t\t\tname = \"Main "
                                           "Universe\",\n\t\t},\n\t},\n\tmessage = \"listThreads\",\n}");
    EXPECT_EQ(session.values("/traceback", "", {"t.message", "t[1][1].name", "t[1][1].currentline", "t[1][1].chunk",
                                                  "t[1][2].what", "t[1][2].currentline", "t[1][3]", "t[1].reason",
                                                  "t[1].thread"}),
        (Values{"traceback", "outer", "7", "@halted.lua", "main", "10", "nil", "Stopped after stepping, event: HOOKCOUNT",
            "0"}));

    const std::string config = localNamed("config"), scale = localNamed("scale");
    const Values stack = session.values("/stack", "",
        {"t[1].fenv.name", "t[1].fenv.kind", "t[1].fenv.type", "t[1].upvalue[1].name", "t[1].upvalue[1].kind",
            "t[1].upvalue[1].extendedInfo.linedefined", "t[1].upvalue[1].extendedInfo.source", scale + ".value",
            scale + ".kind", config + ".type", config + ".value.type", config + ".value.marshal_value"});
    ASSERT_EQ(stack.size(), 12u);
    EXPECT_EQ(Values(stack.begin(), stack.end() - 1),
        (Values{"< function environment >", "fenv", "table", "inner", "upvalue", "1", "@halted.lua", "1", "local", "table",
            "table"}));
    const std::string marshalled = stack.back();
    EXPECT_EQ(session.values("/objectInfo", "s = {marshal_value = " + marshalled + "}",
                  {"#t[1].item", "t[1].item[1].name", "t[1].item[1].value", "t[1].item[2].name", "t[1].item[2].value",
                      "t[1].item[2].string_rep", "t[1].mt"}),
        (Values{"2", "name", "settings", "size", "3", "3", "nil"}));
    EXPECT_EQ(session.values("/objectInfo", "s = {marshal_value = 99}", {"t.message", "t[1]"}),
        (Values{"error", "no object 99"}));

    EXPECT_EQ(session.values("/runLua", "s = {code = 'return config.size, inner(5), type(print)'}", {"t[1]"}),
        (Values{"true\t3\t10\tfunction"}));
    EXPECT_EQ(session.values("/runLua", "s = {code = 'scale = 10'}", {"t[1]"}), (Values{"true"}));
    EXPECT_EQ(session.values("/runLua", "s = {code = 'error(\"no\", 0)'}", {"t[1]"}), (Values{"false\tno"}));
    // A breakpoint reached by code the debugger runs does not stop it.
    const std::string inInner = "s = {chunkName = '@halted.lua', lineNumber = 2, set = ";
    EXPECT_EQ(session.values("/setClearBreakpoint", inInner + "1}", {"t[1]"}), (Values{"1"}));
    EXPECT_EQ(session.values("/runLua", "s = {code = 'return inner(4)'}", {"t[1]"}), (Values{"true\t8"}));
    EXPECT_EQ(session.values("/setClearBreakpoint", inInner + "0}", {"t[1]"}), (Values{"1"}));
    EXPECT_EQ(session.values("/code", "", {"t[1].line"}), Values{"7"});
    EXPECT_EQ(responseValues(session.get("/code"), {"t[1].code == " + std::string("[[") + script + "]]"}),
        (Values{"true"}));

    EXPECT_EQ(session.values("/toggleBreakOnThrow", "", {"t[1]"}), (Values{"false"}));
    EXPECT_EQ(session.values("/toggleBreakOnThrow", "", {"t[1]"}), (Values{"true"}));
    EXPECT_EQ(session.values("/toggleBreakOnHalt", "", {"t.message", "t[1]"}), (Values{"toggleBreakOnHalt", "false"}));
    EXPECT_EQ(session.values("/toggleBreakOnHalt", "", {"t[1]"}), (Values{"true"}));

    EXPECT_EQ(session.get("/continue"), "return {\n\t\"ok\",\n\tmessage = \"continue\",\n}");
    EXPECT_EQ(session.finish(), 0) << session.err();
    EXPECT_EQ(session.out(), "sum\t26\n") << "the changed local was used";
}

// The coroutine's frames come first, then those of the thread that resumed it.
TEST(KernelLuaDebugger, TracebackOfAHaltedCoroutineGoesOnInItsCaller)
{
    REQUIRE_STOCK_LUA();
    const fs::path folder = testFolder("coroutine");
    writeText(folder / "co.lua", "local co = coroutine.create(function(a)\n"
                                 "  halt()\n"
                                 "  return a + 1\n"
                                 "end)\n"
                                 "print(coroutine.resume(co, 1))\n");
    DebugSession session(folder, {"co.lua"});
    ASSERT_TRUE(session.started()) << session.err();
    ASSERT_TRUE(session.waitUntilThread(0)) << session.err();
    EXPECT_EQ(session.values("/traceback", "", {"#t[1]", "t[1][1].currentline", "t[1][2].name", "t[1][3].chunk",
                                                  "t[1][4].chunk", "t[1][4].currentline"}),
        (Values{"4", "3", "resume", "KrCoroutineSupport.lua", "@co.lua", "5"}));
    EXPECT_EQ(session.values("/stack", "s = {level = 4}", {localNamed("co") + ".type"}), Values{"thread"});
    EXPECT_EQ(session.values("/continue", "", {"t[1]"}), (Values{"ok"}));
    EXPECT_EQ(session.finish(), 0) << session.err();
    EXPECT_EQ(session.out(), "true\t2\n");
}

TEST(KernelLuaDebugger, StepIntentionsStopWhereTheStepRulesSay)
{
    REQUIRE_STOCK_LUA();
    const fs::path folder = testFolder("steps");
    writeText(folder / "steps.lua", "local function inner(x)\n"
                                    "  local y = x * 2\n"
                                    "  return y\n"
                                    "end\n"
                                    "local function outer()\n"
                                    "  halt()\n"
                                    "  local a = inner(1)\n"
                                    "  local b = inner(2)\n"
                                    "  local c = a + b\n"
                                    "  return c\n"
                                    "end\n"
                                    "print('sum', outer())\n");
    DebugSession session(folder, {"steps.lua"});
    ASSERT_TRUE(session.started()) << session.err();
    ASSERT_TRUE(session.waitUntilThread(0)) << session.err();
    const std::string stepped = "Stopped after stepping, event: ";
    EXPECT_EQ(session.values("/traceback", "", whereHalted), (Values{"outer", "7", stepped + "HOOKCOUNT"}));
    struct Step {
        const char* request;
        Values where;
    };
    const Step steps[] = {
        {"s = {step = 'StepOver'}", {"outer", "8", stepped + "HOOKCOUNT"}},
        {"s = {step = 'StepIn'}", {"inner", "2", stepped + "HOOKCALL"}},
        {"s = {step = 'StepOver'}", {"inner", "3", stepped + "HOOKCOUNT"}},
        {"s = {step = 'StepOut'}", {"outer", "9", stepped + "HOOKCOUNT"}},
        {"s = {step = 'StepTo', args = 10}", {"outer", "10", stepped + "HOOKCOUNT"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.request);
        EXPECT_EQ(session.values("/continue", step.request, {"t[1]"}), (Values{"ok"}));
        ASSERT_TRUE(session.waitUntilThread(0)) << session.err();
        EXPECT_EQ(session.values("/traceback", "", whereHalted), step.where);
    }
    EXPECT_EQ(session.values("/continue", "s = {step = 'Run'}", {"t[1]"}), (Values{"ok"}));
    EXPECT_EQ(session.finish(), 0) << session.err();
    EXPECT_EQ(session.out(), "sum\t6\n");
}

TEST(KernelLuaDebugger, PauseStopsARunningLoopAndBadRequestsGetErrors)
{
    REQUIRE_STOCK_LUA();
    const fs::path folder = testFolder("pause");
    writeText(folder / "spin.lua", "local go = false\nwhile not go do end\nprint('free')\nhalt()\nprint('done')\n");
    DebugSession session(folder, {"spin.lua"});
    ASSERT_TRUE(session.started()) << session.err();
    ASSERT_TRUE(session.waitUntilThread(0, false)) << session.err();

    struct Failure {
        const char* path;
        const char* body;
        Values answer;  // message, text, code
    };
    const Failure failures[] = {
        {"/continue", "", {"error", "Can't continue.  Thread 1 is not currently halted.", "nothalted"}},
        {"/stack", "", {"error", "Can't get stack.  Thread 1 is not currently halted.", "nothalted"}},
        {"/x", "", {"error", "Command '/x' not understood", "nil"}},
        {"/runLua", "", {"error", "Missing required string parameter 'code' for command 'runLua'", "nil"}},
        {"/objectInfo", "s = {}", {"error", "Missing required number parameter 'marshal_value' for command 'objectInfo'", "nil"}},
        {"/objectInfo", "s = {marshal_value = 'x'}",
            {"error", "The required number parameter 'marshal_value' for command 'objectInfo' must be a valid number", "nil"}},
        {"/runLua", "s = ", {"error", "[string \"debug query\"]:1: unexpected symbol near 'return'", "nil"}},
        {"/runMainThreadCode", "s = {code = 'return 1'}", {"error", "mainThreadCodeRunner == nil", "nil"}},
        {"/runLua", "local f f = function() return f end s = f",
            {"error", "Missing required string parameter 'code' for command 'runLua'", "nil"}},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.path);
        EXPECT_EQ(session.values(failure.path, failure.body, {"t.message", "t[1]", "t.code"}), failure.answer);
    }

    EXPECT_EQ(session.values("/pause", "", {"t[1]"}), (Values{"ok"}));
    ASSERT_TRUE(session.waitUntilThread(0)) << session.err();
    EXPECT_EQ(session.values("/traceback", "", {"t[1][1].currentline", "t[1].reason"}),
        (Values{"2", "Stopped after stepping, event: HOOKCOUNT"}));
    const std::string longText(6000, 'x');
    EXPECT_EQ(session.values("/runLua", "s = {code = \"go = true return #'" + longText + "'\"}", {"t[1]"}),
        (Values{"true\t6000"}));
    EXPECT_EQ(session.values("/continue", "", {"t[1]"}), (Values{"ok"}));
    ASSERT_TRUE(session.waitUntilThread(0)) << "the pause is over: halt() stops again";
    EXPECT_EQ(session.values("/continueAll", "", {"t[1]"}), (Values{"ok"}));
    EXPECT_EQ(session.finish(), 0) << session.err();
    EXPECT_EQ(session.out(), "free\ndone\n");
}

// Requests a web page could send are refused and the script runs on; code posted to a halted
// thread is text only, and code that leaves hooks behind or yields ends with an answer.
TEST(KernelLuaDebugger, HostileRequestsLeaveTheHaltedScriptAndTheDebuggerWorking)
{
    REQUIRE_STOCK_LUA();
    const fs::path folder = testFolder("hostile");
    writeText(folder / "halted.lua", "local x = 41\nhalt()\nprint('done', x)\n");
    DebugSession session(folder, {"halted.lua"});
    ASSERT_TRUE(session.started()) << session.err();
    ASSERT_TRUE(session.waitUntilThread(0)) << session.err();

    const std::string kill = "s = {}";
    const std::vector<std::string> webPages[] = {
        {"Origin: http://example.com", "Content-Type: text/plain"},           // a form or a script
        {"Sec-Fetch-Dest: image", "Sec-Fetch-Mode: no-cors", "Sec-Fetch-Site: cross-site"},  // an image
        {"Host: example.com:" + std::to_string(session.port())},              // a name rebound to 127.0.0.1
    };
    for (const std::vector<std::string>& headers : webPages) {
        SCOPED_TRACE(headers[0]);
        EXPECT_EQ(kernel::testing::httpRequest(session.port(), "GET", "/kill", nullptr, headers).status, 403);
        EXPECT_EQ(kernel::testing::httpRequest(session.port(), "POST", "/kill", &kill, headers).status, 403);
    }

    struct Case {
        const char* name;
        std::string body;
        Values answer;  // message, result
    };
    const Case cases[] = {
        {"precompiled body", std::string("\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00", 12) + "garbage",
            {"error", "precompiled code is not accepted"}},
        {"precompiled code", "s = {code = '\\27Lua\\81\\0 garbage'}", {"runLua", "precompiled code is not accepted"}},
        {"erroring line hook", "s = {code = 'debug.sethook(function() error(\\'hooked\\', 0) end, \\'l\\')\\nreturn x'}",
            {"runLua", "false\thooked"}},
        {"erroring count hook", "s = {code = 'debug.sethook(function() error(\\'counted\\', 0) end, \\'\\', 1) return x'}",
            {"runLua", "false\tcounted"}},
        {"yield", "s = {code = 'coroutine.yield(x) return 0'}", {"runLua", "true\t41"}},
        {"after them", "s = {code = 'x = x + 1 return x'}", {"runLua", "true\t42"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(session.values("/runLua", c.body, {"t.message", "t[1]"}), c.answer);
    }
    EXPECT_EQ(session.values("/continue", "", {"t[1]"}), (Values{"ok"}));
    EXPECT_EQ(session.finish(), 0) << session.err();
    EXPECT_EQ(session.out(), "done\t42\n");
}

// The worker's universe is a second thread of the debugger; the main script serves as the
// main-thread code runner.
TEST(KernelLuaDebugger, WorkerUniverseHaltsBesideAMainThreadCodeRunner)
{
    REQUIRE_STOCK_LUA();
    const fs::path folder = testFolder("worker");
    writeText(folder / "worker.lua", "halt() print('worker done')\n");
    writeText(folder / "main.lua", "local runner = kernel.newTransitQueue()\n"
                                   "kernel.getDebugQueue():enqueue({message = 'mainThreadCodeRunner', mainThreadCodeRunner = runner})\n"
                                   "local request = runner:dequeue(true, 60)\n"
                                   "request.queue:enqueue({serial = request.serial, value = loadstring(request.code)()})\n"
                                   "print(request.message)\n");
    DebugSession session(folder, {"--worker", "worker.lua", "main.lua"});
    ASSERT_TRUE(session.started()) << session.err();
    ASSERT_TRUE(session.waitUntilThread(1)) << session.err();
    EXPECT_EQ(session.values("/listThreads", "", {"#t[1]", "t[1][1].name", "t[1][2].name", "t[1][2].halted"}),
        (Values{"2", "Main Universe", "Worker Universe", "true"}));
    EXPECT_EQ(session.values("/traceback", "s = {thread = 1}", {"t[1].thread", "t[1][1].chunk", "t[1][1].currentline"}),
        (Values{"1", "@worker.lua", "1"}));
    EXPECT_EQ(session.values("/runMainThreadCode", "s = {code = 'return 1 + 1'}", {"t.message", "t[1]"}),
        (Values{"runMainThreadCode", "2"}));
    EXPECT_EQ(session.values("/continue", "s = {thread = 1}", {"t[1]"}), (Values{"ok"}));
    EXPECT_EQ(session.finish(), 0) << session.err();
    EXPECT_NE(session.out().find("worker done\n"), std::string::npos);
    EXPECT_NE(session.out().find("runMainThreadCode\n"), std::string::npos);
}

TEST(KernelLuaDebugger, BreakpointHaltsARunningLoopAndClearsWhileHaltedOnIt)
{
    REQUIRE_STOCK_LUA();
    const fs::path folder = testFolder("breakpoints");
    writeText(folder / "loop.lua", "local running = true\n"
                                   "local n = 0\n"
                                   "while running do\n"
                                   "  n = n + 1\n"
                                   "end\n"
                                   "print('stopped', n)\n");
    DebugSession session(folder, {"loop.lua"});
    ASSERT_TRUE(session.started()) << session.err();
    ASSERT_TRUE(session.waitUntilThread(0, false)) << session.err();
    // The running thread answers at its next poll, which a loaded machine may put after the
    // request's wait of a second: its log line tells what it did.
    const std::string breakpoint = "s = {chunkName = '@loop.lua', lineNumber = 4, set = ";
    EXPECT_EQ(session.values("/setClearBreakpoint", breakpoint + "1}", {"t.message"}), (Values{"setClearBreakpoint"}));
    ASSERT_TRUE(session.waitUntilThread(0)) << session.err();
    EXPECT_EQ(session.values("/traceback", "", {"t[1][1].currentline", "t[1].reason:match('^halt hit: @loop.lua:4 ')"}),
        (Values{"4", "halt hit: @loop.lua:4 "}));
    const Values counted = session.values("/runLua", "s = {code = 'running = false return n'}", {"t[1]"});
    ASSERT_EQ(counted.size(), 1u);
    ASSERT_EQ(counted[0].rfind("true\t", 0), 0u) << counted[0];
    const long before = std::stol(counted[0].substr(5));
    EXPECT_EQ(session.values("/setClearBreakpoint", breakpoint + "0}", {"t[1]"}), (Values{"1"}));
    EXPECT_EQ(session.values("/continue", "", {"t[1]"}), (Values{"ok"}));
    EXPECT_EQ(session.finish(), 0) << session.err();
    EXPECT_EQ(session.out(), "stopped\t" + std::to_string(before + 1) + "\n") << "the halted instruction ran once";
    EXPECT_NE(session.err().find("Done with scan '@loop.lua' @ 4 . 1 functions modified"), std::string::npos);
}

TEST(KernelLuaDebugger, ThrowsHaltWithTheirMessageUnlessSuppressed)
{
    REQUIRE_STOCK_LUA();
    const fs::path folder = testFolder("throws");
    writeText(folder / "throws.lua", "local function fail() error('boom', 0) end\n"
                                     "print(pcall(fail))\n"
                                     "print(pcall(error, '<ZtErrorID>quiet</ZtErrorID>', 0))\n"
                                     "ZtSetBreakSuppresionText('sk.p')\n"
                                     "print(pcall(error, 'skip this', 0))\n"
                                     "ZtBreakSuppressionText, ZtBreakOnThrow = 'never', false\n"
                                     "print(pcall(error, 'skip that', 0))\n");
    DebugSession session(folder, {"throws.lua"});
    ASSERT_TRUE(session.started()) << session.err();
    ASSERT_TRUE(session.waitUntilThread(0)) << session.err();
    EXPECT_EQ(session.values("/traceback", "", {"t[1][1].name", "t[1][1].what", "t[1][2].what", "t[1][2].currentline",
                                                  "t[1][3].name", "t[1].reason"}),
        (Values{"error", "C", "Lua", "1", "pcall", "boom"}));
    EXPECT_EQ(session.values("/continue", "", {"t[1]"}), (Values{"ok"}));
    EXPECT_EQ(session.finish(), 0) << session.err();
    EXPECT_EQ(session.out(), "false\tboom\nfalse\t<ZtErrorID>quiet</ZtErrorID>\nfalse\tskip this\nfalse\tskip that\n");
    EXPECT_NE(session.err().find("L: <ZtErrorID>quiet</ZtErrorID>\n"), std::string::npos) << "logged, not halted";
}

TEST(KernelLuaDebugger, BreakpointsPulledFromTheIdeReachChunksLoadedLater)
{
    REQUIRE_STOCK_LUA();
    const fs::path folder = testFolder("pull");
    // The list reads os: it runs in an empty environment, so the second entry is for line 3.
    FakeIde ide("s = {{chunkName = '@MAIN.LUA', lineNumber = 2}, {chunkName = '@main.lua', lineNumber = os and 4 or 3}}");
    ASSERT_NE(ide.port(), 0);
    writeText(folder / "config.lua", "ZtDebugger = { idePort = " + std::to_string(ide.port()) + " }\n");
    writeText(folder / "main.lua", "local x = 1\nx = x + 1\nx = x + 1\nx = x + 1\nprint(x)\n");
    DebugSession session(folder, {"main.lua"});
    ASSERT_TRUE(session.started()) << session.err();
    for (const char* line : {"2", "3"}) {
        ASSERT_TRUE(session.waitUntilThread(0)) << session.err();
        EXPECT_EQ(session.values("/traceback", "", {"t[1][1].currentline"}), Values{line});
        EXPECT_EQ(session.values("/continue", "", {"t[1]"}), (Values{"ok"}));
    }
    EXPECT_EQ(session.finish(), 0) << session.err();
    EXPECT_EQ(session.out(), "4\n");
    EXPECT_EQ(ide.requests(), Values{"/remote_debugger/getBreakpoints?port=" + std::to_string(session.port())});
    EXPECT_NE(session.err().find("Adding breakpoint @MAIN.LUA:2 (0 found)"), std::string::npos) << session.err();

    ide.stop();
    const Exit unreachable = runKernelLua(folder, {"--debugger", "0", "main.lua"});
    EXPECT_EQ(unreachable.status, 0) << unreachable.err;
    EXPECT_EQ(unreachable.out, "4\n");
    EXPECT_NE(unreachable.err.find("L: Failed to load breakpoints: "), std::string::npos) << unreachable.err;

    // An IDE that stops answering after its header holds the run for the read limit only.
    FakeIde stalled("s = {}", true);
    writeText(folder / "config.lua", "ZtDebugger = { idePort = " + std::to_string(stalled.port()) + " }\n");
    const Exit held = runKernelLua(folder, {"--debugger", "0", "main.lua"});
    stalled.stop();
    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_EQ(held.out, "4\n");
    EXPECT_NE(held.err.find("L: Failed to load breakpoints: the IDE did not answer within 5 seconds"), std::string::npos)
        << held.err;
}

TEST(KernelLuaDebugger, CapturedChunksWriteThroughAndCoverageStillCounts)
{
    const fs::path folder = testFolder("capture");
    writeText(folder / "capture.lua", "shared = 'real'\n"
                                      "local read = loadstring('return shared, written')\n"
                                      "written = 'through'\n"
                                      "print(read())\n"
                                      "for i = 1, 3 do\n"
                                      "  print(rawget(getfenv(1), '< code chunk >') ~= nil, rawget(getfenv(1), 'written'),\n"
                                      "    rawget(_G, 'written'))\n"
                                      "end\n");
    const Exit plain = runKernelLua(folder, {"--coverage", "plain.txt", "capture.lua"});
    const Exit debugged = runKernelLua(folder, {"--debugger", "0", "--coverage", "debugged.txt", "capture.lua"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(debugged.status, 0) << debugged.err;
    const std::string written = "real\tthrough\n";
    EXPECT_EQ(plain.out, written + "false\tthrough\tthrough\nfalse\tthrough\tthrough\nfalse\tthrough\tthrough\n");
    EXPECT_EQ(debugged.out, written + "true\tnil\tthrough\ntrue\tnil\tthrough\ntrue\tnil\tthrough\n");
    EXPECT_EQ(readText(folder / "debugged.txt"), readText(folder / "plain.txt"));
    EXPECT_NE(readText(folder / "debugged.txt").find("@capture.lua\t5\t4\n"), std::string::npos);
}

// Every answer is written by the archiver; stock lua5.1 runs it on cases of its own here.
TEST(KernelLuaDebugger, TableArchiverWritesSortedConstructorsThatLoad)
{
    REQUIRE_STOCK_LUA();
    const fs::path folder = testFolder("archiver");
    const fs::path script = writeText(folder / "archive.lua",
        "local archive = dofile(arg[1])\n"
        "io.write(archive({3, 'two', [true] = false, [0.5] = 0 / 0, [-1 / 0] = 1 / 0, ['end'] = 1, arg = 2, name = 'a\\nb',\n"
        "  sub = {x = 0.1, [10] = 1 / 3}}), '\\n')\n"
        "for _, value in ipairs({{f = print}, {[{}] = 1}}) do print(select(2, pcall(archive, value)):match('^[^:]*')) end\n"
        "local t = {} t.t = t print(select(2, pcall(archive, t)))\n");
    const platform::testenv::ProgramOutcome run = platform::testenv::runProgram(
        bp::search_path("lua5.1").string(), {script.string(), KERNEL_SCRIPTS "/KrTableArchiver.lua"});
    EXPECT_EQ(run.status, 0);
    const std::string archived = "{\n"
                                 "\t[true] = false,\n"
                                 "\t[-1 / 0] = 1 / 0,\n"
                                 "\t[0.5] = 0 / 0,\n"
                                 "\t3,\n"
                                 "\t\"two\",\n"
                                 "\t[\"arg\"] = 2,\n"
                                 "\t[\"end\"] = 1,\n"
                                 "\tname = \"a\\\nb\",\n"
                                 "\tsub = {\n"
                                 "\t\t[10] = 0.33333333333333331,\n"
                                 "\t\tx = 0.1,\n"
                                 "\t},\n"
                                 "}\n";
    EXPECT_EQ(run.out, archived + "Cannot save a function\ncan't write key with type table\n"
                                        "Cannot save a table that holds itself\n");
    EXPECT_EQ(responseValues("return " + archived, {"t[1]", "t[2]", "t[-1 / 0]", "t[0.5] ~= t[0.5]", "t.sub[10] == 1 / 3",
                                                        "t.name == 'a\\nb'", "t['end']"}),
        (Values{"3", "two", "inf", "true", "true", "true", "1"}));
}
