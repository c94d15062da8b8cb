// kernel-lua: exit statuses and messages, the hooks it traces, module search, output equal to the
// stock interpreter's, listings equal to luac's and line counts equal to stock line hooks'.
#include "platform/testenv/RunProgram.h"
#include "tools/tests/kernel/TextFiles.h"

#include <boost/process.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace bp = boost::process;
namespace fs = std::filesystem;

using Outcome = platform::testenv::ProgramOutcome;

using kernel_lua::testing::readText;
using kernel_lua::testing::writeText;

// Starts kernel-lua as a child process and checks its exit status, standard output and standard
// error, either against text written in the test or against what lua5.1 or luac5.1 gives for the
// same input. Scripts are first written under the system's temporary folder; the runs of
// kernel-lua then go through runIn, which sets the working folder, input and environment. Tests
// that need a stock program look it up first and skip when it is absent. Scripts whose output
// would differ between two runs pass through adjustedScript, so both sides execute the same
// changed text.
fs::path temporaryFolder()
{
    return fs::temp_directory_path();
}

// Runs a program in a folder with the given standard input and environment changes.
Outcome runIn(const fs::path& folder, const fs::path& program, const std::vector<std::string>& arguments,
    const std::string& input = "", const std::map<std::string, std::string>& environment = {})
{
    return platform::testenv::runProgram(program.string(), arguments, {folder, input, environment});
}

// The working folder is the temporary folder, so relative file names in the arguments are looked
// up there.
Outcome kernelLua(const std::vector<std::string>& arguments, const std::string& input = "")
{
    return runIn(temporaryFolder(), KERNEL_LUA, arguments, input);
}

// The search over PATH gives an empty path when the program is not installed. Callers must test
// for that before running it.
fs::path stockProgram(const char* name)
{
    // Boost returns its own path type, so the result goes through a string to become a
    // std::filesystem path.
    return bp::search_path(name).string();
}

fs::path stockLua()
{
    return stockProgram("lua5.1");
}

// One command line with its standard input and the exact status and texts it must give. Both texts
// are compared whole, so a stray line on either stream fails the case.
struct ExitCase {
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string out;
    std::string err;
};

// Runs kernel-lua in the folder for each case.
template <size_t count>
void expectExits(const fs::path& folder, const ExitCase (&cases)[count])
{
    // The checks are EXPECT, not ASSERT, so one failing case does not hide the ones after it.
    for (const ExitCase& c : cases) {
        // Names the case by its last argument. An empty list has no last element to read, hence
        // the separate text for it.
        SCOPED_TRACE(c.arguments.empty() ? std::string("no arguments") : c.arguments.back());
        const Outcome run = runIn(folder, KERNEL_LUA, c.arguments, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// A test script changed so that its output does not depend on the clock, or runs shorter.
struct Adjustment {
    const char* script;
    const char* from;
    const char* to;
};

// adjustedScript stops at the first row that names the script, so a second row for the same script
// would have no effect.
const Adjustment adjustments[] = {
    {"fib.lua", "os.clock()", "0"},
    {"printf.lua", "os.date()", "'today'"},
    {"life.lua", "gen>2000", "gen>50"},
};

// Returns the path of a changed copy in the folder, or the original path when no row names the
// script. The copy keeps the file name, and the source script is left untouched.
fs::path adjustedScript(const fs::path& script, const fs::path& folder)
{
    for (const Adjustment& adjustment : adjustments) {
        if (script.filename() != adjustment.script)
            continue;
        std::string text = readText(script);
        // Replaces each occurrence as plain text. The search resumes after the inserted text, so a
        // replacement that contained its own pattern could not loop for ever: after "gen>2000"
        // becomes "gen>50", it goes on 6 characters past the match.
        for (size_t at = text.find(adjustment.from); at != std::string::npos;
             at = text.find(adjustment.from, at + std::strlen(adjustment.to)))
            text.replace(at, std::strlen(adjustment.from), adjustment.to);
        return writeText(folder / script.filename(), text);
    }
    return script;
}

}

TEST(KernelLua, ExitStatusesAndMessages)
{
    const std::string usage = "usage: kernel-lua [--trace-hooks] [--list] [--coverage PATH] [--kernel-table] "
                              "[--worker WFILE] [--debugger PORT] [--memory-limit BYTES] "
                              "(FILE [ARG]... | - [ARG]... | -e CHUNK)\n";
    const ExitCase cases[] = {
        {{}, "", 2, "", usage},
        {{"-e"}, "", 2, "", usage},
        {{"-e", "x = 1", "extra"}, "", 2, "", usage},
        {{"--verbose", "x.lua"}, "", 2, "", usage},
        {{"--list", "--list", "x.lua"}, "", 2, "", usage},
        {{"--coverage"}, "", 2, "", usage},
        {{"--worker"}, "", 2, "", usage},
        {{"--memory-limit", "1M", "x.lua"}, "", 2, "", usage},
        {{"--list", "--worker", "w.lua", "x.lua"}, "", 2, "", usage},
        {{"--list", "-e", "x ="}, "", 1, "", "kernel-lua: (command line):1: unexpected symbol near '<eof>'\n"},
        {{"--list", "missing.lua"}, "", 1, "", "kernel-lua: cannot open missing.lua: No such file or directory\n"},
        {{"--list", "-"}, "#!/usr/bin/lua\nreturn", 0,
            "main <stdin:0,0> pcbase 0 (2 instructions)\n\t1\t[2]\tRETURN   \t0 1\n\t2\t[2]\tRETURN   \t0 1\n", ""},
        {{"-e", "print('ran', ...)"}, "", 0, "ran\n", ""},
        {{"-", "a", "b"}, "print(arg[0], ...)", 0, "-\ta\tb\n", ""},
        {{"-e", "error('boom')"}, "", 1, "", "kernel-lua: (command line):1: boom\n"},
        {{"-e", "x ="}, "", 1, "", "kernel-lua: (command line):1: unexpected symbol near '<eof>'\n"},
        {{"missing.lua"}, "", 1, "", "kernel-lua: cannot open missing.lua: No such file or directory\n"},
        {{"-e", "io.write('out') os.exit(7)"}, "", 7, "out", ""},
        {{"--trace-hooks", "-e", "pcall(error, 'x') pcall(error)"}, "", 0, "",
            "throw hook: x\ncatch hook: std::exception\nthrow hook: nil\ncatch hook: std::exception\n"},
    };
    // The cases for missing.lua hold as long as the temporary folder has no file of that name.
    expectExits(temporaryFolder(), cases);
}

// Neither the current folder nor LUA_PATH or LUA_CPATH lead require anywhere.
TEST(KernelLua, RequireIgnoresTheCurrentFolderAndLuaPath)
{
    const fs::path folder = temporaryFolder() / "modules";
    fs::create_directories(folder);
    // The module lies exactly where "./?.lua" would find it, so a search that followed LUA_PATH or
    // the current folder would load it and print "loaded".
    writeText(folder / "bootstrap.lua", "print('loaded')");
    const Outcome run = runIn(folder, KERNEL_LUA,
        {"-e", "print(pcall(require, 'bootstrap')) print(package.path == '', package.cpath == '')"}, "",
        {{"LUA_PATH", "./?.lua;;"}, {"LUA_CPATH", "./?.so;;"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("loaded"), std::string::npos) << run.out;
    // A reverse search from position 0 can match at the start alone, so this tests a prefix: pcall
    // must give false and then the not-found message.
    EXPECT_EQ(run.out.rfind("false\tmodule 'bootstrap' not found:", 0), 0u) << run.out;
    // The leading newline ties this to the second print, which shows that both search paths are
    // empty strings.
    EXPECT_NE(run.out.find("\ntrue\ttrue\n"), std::string::npos) << run.out;
}

TEST(KernelLua, KernelTableAndWorkerScripts)
{
    const fs::path folder = temporaryFolder() / "worker";
    fs::create_directories(folder);
    // The worker prints before it enqueues. A main chunk that waits for 'done' therefore resumes
    // after the worker's line is out, which fixes the order of the two lines in the expected
    // output.
    writeText(folder / "ok.lua", "print('worker', type(kernel), type(transitQueue)) transitQueue:enqueue('done')");
    writeText(folder / "fails.lua", "error('boom')");
    // Without the options both globals are nil; --kernel-table alone gives kernel but no
    // transitQueue. A failing worker makes the status 1 even though the main chunk ran to its end
    // and printed. In the case where main raises an error, it dequeues first so that the worker's
    // line is certain to be there. When the main chunk does not compile, the expected output is
    // empty, so the worker's script must not have printed either.
    const ExitCase cases[] = {
        {{"-e", "print(kernel, transitQueue)"}, "", 0, "nil\tnil\n", ""},
        {{"--kernel-table", "-e", "print(type(kernel.newTransitQueue), transitQueue)"}, "", 0, "function\tnil\n", ""},
        {{"--worker", "ok.lua", "-e", "print(transitQueue:dequeue(true, 10), type(kernel))"}, "", 0,
            "worker\ttable\tuserdata\ndone\ttable\n", ""},
        {{"--worker", "ok.lua", "-e", "transitQueue:dequeue(true, 10) error('main')"}, "", 1, "worker\ttable\tuserdata\n",
            "kernel-lua: (command line):1: main\n"},
        {{"--worker", "fails.lua", "-e", "print('main')"}, "", 1, "main\n", "kernel-lua: worker: fails.lua:1: boom\n"},
        {{"--worker", "missing.lua", "-e", "print('main')"}, "", 1, "main\n",
            "kernel-lua: worker: cannot open missing.lua: No such file or directory\n"},
        {{"--worker", "ok.lua", "-e", "x ="}, "", 1, "", "kernel-lua: (command line):1: unexpected symbol near '<eof>'\n"},
    };
    expectExits(folder, cases);
}

// Each side sends 10,000 tables while the other receives them; every one arrives once, in order.
TEST(KernelLua, WorkerAndMainExchangeTenThousandMessagesEachWay)
{
    const fs::path folder = temporaryFolder() / "exchange";
    fs::create_directories(folder);
    // The first message is the queue for the replies; the 10,000 tables follow. Comparing v[1]
    // with the loop index catches a lost, repeated or reordered message at the first place it
    // shows. A dequeue that gives up returns no values at all, so the last line counts them with
    // select instead of testing for nil.
    writeText(folder / "worker.lua", "local reply = transitQueue:dequeue(true, 20)\n"
                                     "for i = 1, 10000 do\n"
                                     "  local v = transitQueue:dequeue(true, 20)\n"
                                     "  assert(v and v[1] == i and v.text == 'to worker ' .. i, 'worker got ' .. tostring(v and v[1]))\n"
                                     "  reply:enqueue({i, text = v.text .. ' and back'})\n"
                                     "end\n"
                                     "assert(select('#', transitQueue:dequeue(true, 0.05)) == 0, 'worker got one too many')\n");
    // The reply queue has to be sent before the tables, because the worker takes its first message
    // as that queue. All 10,000 tables are sent before the first reply is read, so replies can
    // pile up while main is still sending.
    writeText(folder / "main.lua", "local reply = kernel.newTransitQueue()\n"
                                   "transitQueue:enqueue(reply)\n"
                                   "for i = 1, 10000 do transitQueue:enqueue({i, text = 'to worker ' .. i}) end\n"
                                   "for i = 1, 10000 do\n"
                                   "  local v = reply:dequeue(true, 20)\n"
                                   "  assert(v and v[1] == i and v.text == 'to worker ' .. i .. ' and back',\n"
                                   "    'main got ' .. tostring(v and v[1]))\n"
                                   "end\n"
                                   "assert(select('#', reply:dequeue(true, 0.05)) == 0, 'main got one too many')\n"
                                   "print('exchanged')\n");
    const Outcome run = runIn(folder, KERNEL_LUA, {"--worker", "worker.lua", "main.lua"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "exchanged\n");
    // An assertion that failed in the worker would be reported here, even if main had received
    // everything it waited for.
    EXPECT_EQ(run.err, "");
}

// The source's test scripts (the call tracer aside: its output names the host's own frames), a
// precompiled chunk and scripts that fail, each fed its own text as input.
TEST(KernelLua, StdoutEqualsTheStockInterpreters)
{
    const fs::path stock = stockLua();
    if (stock.empty())
        GTEST_SKIP() << "stock lua5.1 is not installed (tools/setup.sh installs it)";
    const fs::path folder = temporaryFolder();
    std::vector<fs::path> scripts;
    // trace-calls.lua is left out by name; the other scripts in the folder run, adjusted where a
    // row asks for it.
    for (const auto& entry : fs::directory_iterator(LUA_TEST_SCRIPTS))
        if (entry.path().extension() == ".lua" && entry.path().filename() != "trace-calls.lua")
            scripts.push_back(adjustedScript(entry.path(), folder));
    // A binary chunk made by luac5.1 checks that kernel-lua loads the stock format as well as
    // source text.
    const std::string compile = "luac5.1 -o " + (folder / "hello.luac").string() + " " + LUA_TEST_SCRIPTS "/hello.lua";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    scripts.push_back(folder / "hello.luac");
    // These cover an error after output, an index of nil, an error value that is a table, a syntax
    // error, an exit with a status and an unfinished line, an error inside a coroutine, and
    // protected calls with missing arguments.
    const char* failing[] = {
        "print('before') error('after')",
        "print('a') local t = nil t.x = 1",
        "print('table') error({})",
        "print('never') x =",
        "io.write('partial') os.exit(3)",
        "print(coroutine.resume(coroutine.create(function() error('in co') end)))",
        "print(pcall(string.rep)) print(select('#', pcall(error)))",
    };
    for (size_t i = 0; i < std::size(failing); ++i)
        scripts.push_back(writeText(folder / ("failing" + std::to_string(i) + ".lua"), failing[i]));
    // Eight entries come from this test itself: hello.luac and the seven failing scripts. More
    // than 20 in all thus means at least 13 came from the script folder, so an empty or wrong
    // folder cannot pass unnoticed.
    ASSERT_GT(scripts.size(), 20u);

    for (const fs::path& script : scripts) {
        SCOPED_TRACE(script.filename().string());
        const std::vector<std::string> arguments = {script.string(), LUA_TEST_SCRIPTS "/hello.lua"};
        const std::string input = readText(script);
        const Outcome ours = runIn(folder, KERNEL_LUA, arguments, input);
        const Outcome theirs = runIn(folder, stock, arguments, input);
        // Standard output and status are compared, but not standard error, where each interpreter
        // puts its own program name before the message.
        EXPECT_EQ(ours.out, theirs.out);
        EXPECT_EQ(ours.status, theirs.status) << ours.err;
    }
}

// Calls that hand back many values through a protected call or a coroutine, each printed as the
// count of what arrived and its last value.
TEST(KernelLua, ManyResultCallsEqualTheStockInterpreters)
{
    const fs::path stock = stockLua();
    if (stock.empty())
        GTEST_SKIP() << "stock lua5.1 is not installed (tools/setup.sh installs it)";
    // show prints how many values arrived and the last one; the extra parentheses cut the inner
    // select to a single value. The sizes 19 to 22 lie around 20, the number of stack slots Lua
    // promises a C function, and the larger ones need the stack to grow. pcall, xpcall and resume
    // put true in front, so 19 values arrive as 20, while coroutine.wrap passes on the 19 alone.
    const char* const script = R"(
local function show(...) print(select('#', ...), (select(select('#', ...), ...))) end
local function list(n) local t = {} for i = 1, n do t[i] = i end return t end
for _, n in ipairs({19, 20, 21, 22, 60, 250, 7000}) do
  local t = list(n)
  show(pcall(unpack, t))
  show(xpcall(function() return unpack(t) end, print))
  show(pcall(pcall, unpack, t))
  show(coroutine.resume(coroutine.create(function() return unpack(t) end)))
  show(coroutine.resume(coroutine.create(function() coroutine.yield(unpack(t)) end)))
  show(coroutine.wrap(function() return unpack(t) end)())
  show(pcall(string.byte, ('x'):rep(n), 1, -1))
  show(pcall(select, 1, unpack(t)))
end
)";
    const fs::path folder = temporaryFolder();
    const std::vector<std::string> arguments = {writeText(folder / "many.lua", script).string()};
    const Outcome ours = runIn(folder, KERNEL_LUA, arguments);
    const Outcome theirs = runIn(folder, stock, arguments);
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out);
    // Equal outputs could both be empty or both be wrong, so the start is pinned: true and 19
    // values make 20, the last being 19.
    EXPECT_EQ(theirs.out.substr(0, 9), "20\t19\n20\t");
}

// Numbers that become integers (table keys, lengths and positions, integer formats, times): within
// the integer's range as stock gives them; outside it, or NaN, the integer's smallest value, which
// the sanitizer build checks is reached without an undefined cast.
TEST(KernelLua, NumbersBecomeIntegersAsStockInRangeAndFixedOutside)
{
    const fs::path stock = stockLua();
    if (stock.empty())
        GTEST_SKIP() << "stock lua5.1 is not installed (tools/setup.sh installs it)";
    // The limits are exact doubles: 2^63 - 1024 is the largest one below 2^63, and 2^64 - 2048 the
    // largest below 2^64. Fractions are cut, so 255.9 formats as ff in hexadecimal. 65 + n % 26
    // keeps the %c argument within the capital letters, since Lua's remainder is not negative
    // here: -1 gives 90, a Z.
    const char* const inRange = R"(
for _, n in ipairs({0, 1, -1, 2.5, -2.5, 2^31 - 1, -2^31, 2^40 + 0.5, -2^62, -2^63, 2^63 - 1024}) do
  local t = {[n] = "key"}
  print(n, t[n], next(t), ("%d %i %5.3d %c"):format(n, n, n, 65 + n % 26), ("hello"):sub(n, 2^62), ("ab"):rep(n % 3))
end
for _, n in ipairs({-1, -2^63, 2^63, 2^64 - 2048, 255.9}) do
  print(("%x %X %o %u"):format(n, n, n, n))
end
print(os.date("!%Y-%m-%d", 946684800.5), os.difftime(2^62, 2^61), os.difftime(5))
)";
    // The keys 2^31 and -2^31 - 1 lie just outside 32 bits but within 64, so they must stay
    // distinct from each other and from the out-of-range key. NaN is not allowed as a table key,
    // so its assignment is skipped and its lookup gives nil.
    const char* const outside = R"(
local nan, huge = 0/0, 1e300
for _, n in ipairs({huge, -huge, 2^63, -2^63 - 4096, 1/0, nan}) do
  local t = {[2^31] = "a", [-2^31 - 1] = "b"}
  if n == n then t[n] = "key" end
  print(t[n], t[2^31], t[-2^31 - 1], ("%d %x %u"):format(n, n, n), ("%c"):format(n):byte(),
    ("hello"):sub(n) .. "|" .. ("hello"):sub(1, n) .. "|" .. ("ab"):rep(n) .. "|", os.date("!%Y", n), os.difftime(n, 0))
end
)";
    const fs::path folder = temporaryFolder();
    const std::vector<std::string> inRangeArguments = {writeText(folder / "in-range.lua", inRange).string()};
    const Outcome ours = runIn(folder, KERNEL_LUA, inRangeArguments);
    const Outcome theirs = runIn(folder, stock, inRangeArguments);
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out);

    // Just kernel-lua runs this script, since its results here are fixed rather than taken from
    // stock.
    const Outcome fixed = runIn(folder, KERNEL_LUA, {writeText(folder / "outside.lua", outside).string()});
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    // Each line has the same tail because each number turns into the same integer. Its bits read
    // as unsigned are 8000000000000000 in hexadecimal, or 2^63. Its low byte is zero, so %c yields
    // an empty string and byte() gives nil. As a start position it selects all of "hello"; as an
    // end position or a repeat count it gives an empty string. The year is nil because the time is
    // too far off to convert.
    const std::string smallest = "\ta\tb\t-9223372036854775808 8000000000000000 9223372036854775808\tnil\thello|||"
                                 "\tnil\t-9.2233720368548e+18\n";
    std::string expected;
    // One entry for each number in the script's order; the nil belongs to NaN.
    for (const char* key : {"key", "key", "key", "key", "key", "nil"})
        expected += key + smallest;
    EXPECT_EQ(fixed.out, expected);
}

// A script that catches running out of memory and ends with memory still exhausted succeeds:
// closing its universe needs none. The universe may hold a megabyte; the script fills it to its
// last bytes with pieces of halving size, its collector stopped so that nothing freed makes room.
TEST(KernelLua, AScriptEndingWithMemoryExhaustedSucceeds)
{
    // The count is appended to each piece because Lua keeps equal strings once: without it,
    // repeated pieces would take no new memory and the loop would not run out. Each call of fill
    // ends in a caught memory error, and the next uses half the size, from 65536 bytes down to 1,
    // so the gaps left by large pieces are filled by smaller ones.
    const char* const script = R"(
collectgarbage("stop")
local piece = ("x"):rep(2 ^ 16)
kept = {}
for slot = 1, 1000 do kept[slot] = false end  -- so that keeping a piece needs no room
local count = 0
local function fill(size)
  while true do
    count = count + 1
    kept[count] = piece:sub(1, size) .. count
  end
end
local ok, message
for halvings = 0, 16 do ok, message = pcall(fill, 2 ^ (16 - halvings)) end
print(ok, message)
)";
    const fs::path folder = temporaryFolder();
    // The limit is a plain number of bytes; a suffix such as 1M is refused as a usage error.
    const Outcome run = runIn(folder, KERNEL_LUA,
        {"--memory-limit", "1000000", writeText(folder / "exhausting.lua", script).string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "false\tnot enough memory\n");
}

namespace {

// The source's test scripts (adjusted where they depend on the clock or run long).
std::vector<fs::path> testScripts(const fs::path& folder, bool withTracers)
{
    // With withTracers false, names that begin with "trace-" are left out. The listing test keeps
    // them, the coverage test does not.
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::directory_iterator(LUA_TEST_SCRIPTS)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".lua" && (withTracers || name.rfind("trace-", 0) != 0))
            scripts.push_back(adjustedScript(entry.path(), folder));
    }
    return scripts;
}

// luac's listing in kernel-lua's form: headers with pc bases (running instruction counts), the code
// lines cut before their comments, the other sections left out.
std::string luacListingAsOurs(const std::string& luac)
{
    // The groups are the kind, the source, the first and last line and the instruction count. The
    // source group is greedy, so a path may itself contain colons. What follows the count, such as
    // sizes and addresses, is matched but dropped.
    static const std::regex header(R"(^(main|function) <(.*):(\d+),(\d+)> \((\d+) instructions?, .*)");
    std::istringstream lines(luac);
    std::string line, listing;
    bool inCode = false;
    // Each function's base is the sum of the instruction counts before it: if the first has 27
    // instructions, the second starts at 27.
    int pcBase = 0;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, header)) {
            const int count = std::stoi(match[5]);
            listing += match[1].str() + " <" + match[2].str() + ":" + match[3].str() + "," + match[4].str() + "> pcbase "
                + std::to_string(pcBase) + " (" + match[5].str() + (count == 1 ? " instruction)\n" : " instructions)\n");
            pcBase += count;
            // This line must be consumed here. Left to the loop, it would count as the end of the
            // code and the function's instructions would be dropped.
            std::getline(lines, line);  // parameters, slots and counts
            inCode = true;
        } else if (inCode && !line.empty() && line[0] == '\t') {
            // A line without a comment is kept whole, since a failed search gives npos and substr
            // then runs to the end.
            listing += line.substr(0, line.find("\t; ")) + "\n";
        } else {
            // The title of a constants, locals or upvalues section does not start with a tab, so
            // it ends the code and the tabbed lines below it are left out.
            inCode = false;
        }
    }
    return listing;
}

}

TEST(KernelLua, ListingEqualsLuacs)
{
    const fs::path luac = stockProgram("luac5.1");
    if (luac.empty())
        GTEST_SKIP() << "luac5.1 is not installed (tools/setup.sh installs it)";
    const fs::path folder = temporaryFolder() / "listing";
    fs::create_directories(folder);
    std::vector<fs::path> chunks = testScripts(folder, true);
    // Each of the four is compiled twice, giving for instance life.luac and life-stripped.luac.
    // The stripped form has no line numbers or source name, so the listing must also agree without
    // them.
    for (const char* script : {"bisect", "life", "sieve", "sort"}) {
        const std::string source = std::string(LUA_TEST_SCRIPTS "/") + script + ".lua";
        for (const bool strip : {false, true}) {
            const fs::path compiled = folder / (script + std::string(strip ? "-stripped" : "") + ".luac");
            std::vector<std::string> arguments = {"-o", compiled.string(), source};
            if (strip)
                arguments.insert(arguments.begin(), "-s");
            ASSERT_EQ(runIn(folder, luac, arguments).status, 0);
            chunks.push_back(compiled);
        }
    }
    for (const fs::path& chunk : chunks) {
        SCOPED_TRACE(chunk.filename().string());
        const Outcome ours = kernelLua({"--list", chunk.string()});
        // The doubled -l asks for the full listing and -p keeps luac from writing an output file.
        // Both programs get the same path, so the source names in the headers can match.
        const Outcome theirs = runIn(folder, luac, {"-l", "-l", "-p", chunk.string()});
        ASSERT_EQ(theirs.status, 0) << theirs.err;
        EXPECT_EQ(ours.status, 0) << ours.err;
        EXPECT_EQ(ours.out, luacListingAsOurs(theirs.out));
    }
}

// The count of every line of every thread, beside stock lua5.1 counting line events with hooks.
TEST(KernelLua, CoverageCountsEqualStockLineHooks)
{
    const fs::path stock = stockLua();
    if (stock.empty())
        GTEST_SKIP() << "stock lua5.1 is not installed (tools/setup.sh installs it)";
    const fs::path folder = temporaryFolder() / "coverage";
    fs::create_directories(folder);
    std::vector<fs::path> scripts = testScripts(folder, false);
    const char* own[] = {
        "local co = coroutine.create(function(a)\n  local b = coroutine.yield(a + 1)\n  error(b)\nend)\n"
        "print(coroutine.resume(co, 1))\nprint(coroutine.resume(co, 'stop'))\n",
        "local function f(n)\n  if n > 0 then\n    return f(n - 1)\n  end\n  return 0\nend\nf(3)\nprint(pcall(string.rep))\n"
        "error('ends here')\nprint('never')\n",
    };
    for (size_t i = 0; i < std::size(own); ++i)
        scripts.push_back(writeText(folder / ("own" + std::to_string(i) + ".lua"), own[i]));
    const fs::path report = folder / "coverage.txt";
    for (const fs::path& script : scripts) {
        SCOPED_TRACE(script.filename().string());
        const std::string input = readText(script);
        // The same report path serves every script, so a leftover from the previous one would
        // otherwise satisfy the check that the file exists.
        fs::remove(report);
        const Outcome ours = runIn(folder, KERNEL_LUA, {"--coverage", report.string(), script.string()}, input);
        // count-lines.lua runs the script under stock Lua; its counts are read from standard
        // error, apart from the script's own output.
        const Outcome theirs = runIn(folder, stock, {PROFILER_FIXTURES "/kernel/count-lines.lua", script.string()}, input);
        ASSERT_TRUE(fs::exists(report)) << ours.err;
        EXPECT_FALSE(readText(report).empty());
        EXPECT_EQ(readText(report), theirs.err);
    }
}

// The file counts lines of every source, the driver's chunk given by -e among them.
TEST(KernelLua, CoverageReportIsSortedBySourceThenLine)
{
    const fs::path folder = temporaryFolder() / "report";
    fs::create_directories(folder);
    writeText(folder / "b.lua", "local x = 1\n\nreturn x\n");
    const fs::path report = folder / "coverage.txt";
    const Outcome run = runIn(folder, KERNEL_LUA,
        {"--coverage", report.string(), "-e", "for i = 1, 2 do\n  dofile('b.lua')\nend\nloadstring('y = 1', '=a')()"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readText(report), "=(command line)\t1\t3\n=(command line)\t2\t2\n=(command line)\t4\t1\n=a\t1\t1\n"
                                "@b.lua\t1\t2\n@b.lua\t3\t2\n");
}

// A dump of a function with a halt holds the replaced instruction, so stock lua5.1 runs it.
TEST(KernelLua, HaltedFunctionsDumpForTheStockInterpreter)
{
    const fs::path stock = stockLua();
    if (stock.empty())
        GTEST_SKIP() << "stock lua5.1 is not installed (tools/setup.sh installs it)";
    const fs::path dump = temporaryFolder() / "halted.luac";
    // Order matters: the halts are set before string.dump, so the dump is taken from a halted
    // function, and f runs last to show that they still work.
    const std::string code = "local function f() local t = {1, 2} print('sum', t[1] + t[2]) end\n"
                             "debug.sethalt(f, 4) debug.sethalt(f, 6)\n"
                             "local out = io.open('" + dump.string() + "', 'wb') out:write(string.dump(f)) out:close()\n"
                             "f()";
    const Outcome ours = kernelLua({"-e", code});
    EXPECT_EQ(ours.status, 0) << ours.err;
    // The main chunk has 27 instructions, so f starts at base 27 and its halts show as 27+4 and
    // 27+6. Both instructions come before the call to print, hence the order of the lines.
    EXPECT_EQ(ours.out, "halt hit: =(command line):1 (27+4)\nhalt hit: =(command line):1 (27+6)\nsum\t3\n");
    EXPECT_EQ(runIn(temporaryFolder(), stock, {dump.string()}).out, "sum\t3\n");
    // The reloaded function prints no halt lines, so halts do not travel with a dump.
    EXPECT_EQ(kernelLua({dump.string()}).out, "sum\t3\n");
}
