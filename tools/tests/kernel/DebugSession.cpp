// Driving kernel-lua's debugger, and stock lua5.1 reading its answers.
#include "tools/tests/kernel/DebugSession.h"

#include "kernel/tests/support/LoopbackHttp.h"
#include "platform/testenv/RunProgram.h"
#include "tools/tests/kernel/TextFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

namespace kernel_lua::testing {

namespace {

namespace bp = boost::process;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous for a loaded machine; polls end as soon as what they wait for is there.
constexpr std::chrono::seconds patience(60);
constexpr std::chrono::milliseconds pollPause(10);

// Loads the response (the file named first) and prints each expression's value over it.
const char* const oracleScript = R"(
local file = assert(io.open(arg[1], "rb"))
local body = file:read("*a")
file:close()
local t = assert(loadstring(body, "=response"))()
for i = 2, #arg do
  local expression = assert(loadstring("return " .. arg[i], "=expression"))
  setfenv(expression, { t = t, type = type, tostring = tostring, select = select, next = next })
  io.write(tostring((expression())), "\n")
end
)";

fs::path oracle()
{
    static const fs::path path = writeText(fs::temp_directory_path() / "response-oracle.lua", oracleScript);
    return path;
}

std::vector<std::string> lines(const std::string& text)
{
    // A final newline adds no empty entry, while empty lines inside the text are kept; empty text
    // gives an empty list.
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Stock lua5.1 over a response file: its output lines, or a failure with its message.
std::vector<std::string> evaluate(const fs::path& response, const std::vector<std::string>& expressions)
{
    // The script's arg[1] is the response and the expressions follow from arg[2], each printing
    // its value on a line of its own.
    std::vector<std::string> arguments = {oracle().string(), response.string()};
    arguments.insert(arguments.end(), expressions.begin(), expressions.end());
    const platform::testenv::ProgramOutcome run =
        platform::testenv::runProgram(bp::search_path("lua5.1").string(), arguments);
    // A failed run is recorded but does not stop here, so the caller may get fewer values than
    // expressions.
    EXPECT_EQ(run.status, 0) << run.err << "\n" << readText(response);
    return lines(run.out);
}

}

std::vector<std::string> responseValues(const std::string& body, const std::vector<std::string>& expressions)
{
    return evaluate(writeText(fs::temp_directory_path() / "response.lua", body), expressions);
}

DebugSession::DebugSession(const fs::path& folder, const std::vector<std::string>& arguments) : folder_(folder)
{
    // Files left by an earlier session in the folder could hold an old listening line, and its
    // port would be taken for this child's.
    fs::remove(folder / "out");
    fs::remove(folder / "err");
    // Port 0 lets the system pick a free port, which is then read from the child's errors.
    std::vector<std::string> all = {"--debugger", "0"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    child_ = bp::child(bp::exe = KERNEL_LUA, bp::args = all, bp::start_dir = folder.string(), bp::std_in < bp::null,
        bp::std_out > (folder / "out").string(), bp::std_err > (folder / "err").string());
    // The newline in the pattern keeps a half-written line from matching: without it 543 could be
    // taken for 54321.
    static const std::regex listening("debugger listening on 127\\.0\\.0\\.1:(\\d+)\n");
    const Clock::time_point deadline = Clock::now() + patience;
    std::smatch match;
    for (std::string text; Clock::now() < deadline; std::this_thread::sleep_for(pollPause)) {
        text = err();
        if (std::regex_search(text, match, listening)) {
            port_ = std::stoi(match[1]);
            return;
        }
        // A child that has ended will open no port, so the wait stops early; this constructor then
        // leaves port_ unassigned.
        if (!child_.running())
            return;
    }
}

DebugSession::~DebugSession()
{
    // The child must have ended before the session goes, normally through finish(); one still
    // running is terminated and fails the test.
    if (child_.running()) {
        child_.terminate();
        ADD_FAILURE() << "kernel-lua was still running; its errors:\n" << err();
    }
    // Each recorded answer must load in stock Lua as a table, even when the test itself never
    // looked into it.
    for (size_t i = 0; i < answers_.size(); ++i) {
        SCOPED_TRACE(answers_[i]);
        EXPECT_EQ(responseValues(answers_[i], {"type(t)"}), std::vector<std::string>{"table"});
    }
}

std::string DebugSession::request(const std::string& method, const std::string& path, const std::string* body)
{
    const kernel::testing::HttpAnswer answer = kernel::testing::httpRequest(port_, method, path, body);
    EXPECT_TRUE(answer.answered) << method << " " << path;
    EXPECT_EQ(answer.status, 200);
    // Kept even after a failed expectation above, for the destructor's check.
    answers_.push_back(answer.body);
    return answer.body;
}

std::string DebugSession::get(const std::string& path)
{
    return request("GET", path, nullptr);
}

std::string DebugSession::post(const std::string& path, const std::string& body)
{
    return request("POST", path, &body);
}

std::vector<std::string> DebugSession::values(const std::string& path, const std::string& body,
    const std::vector<std::string>& expressions)
{
    // An empty body means GET; a POST with an empty body has to go through post().
    return responseValues(body.empty() ? get(path) : post(path, body), expressions);
}

// The answer's entry of the thread, as the archiver writes it (keys sorted, three tabs deep).
bool DebugSession::waitUntilThread(int id, bool halted)
{
    // For a halted thread 2 this is "halted = true," and "id = 2," on consecutive lines. The comma
    // after the number keeps id 1 from matching 12, and a new key sorting between halted and id
    // would break the match.
    const std::string entry = std::string("\t\t\thalted = ") + (halted ? "true" : "false") + ",\n\t\t\tid = "
        + std::to_string(id) + ",\n";
    for (const Clock::time_point deadline = Clock::now() + patience; Clock::now() < deadline;
         std::this_thread::sleep_for(pollPause)) {
        // Bypasses request(), so a poll that goes unanswered is no failure and polls are not kept
        // for the destructor to check.
        const kernel::testing::HttpAnswer answer = kernel::testing::httpRequest(port_, "GET", "/listThreads");
        if (answer.body.find(entry) != std::string::npos)
            return true;
    }
    // Running out of time records no failure, so the caller has to test the result.
    return false;
}

// Boost's timed wait can miss a child that has already ended, so its state is asked instead.
int DebugSession::finish()
{
    for (const Clock::time_point deadline = Clock::now() + patience; child_.running();
         std::this_thread::sleep_for(pollPause)) {
        if (Clock::now() >= deadline) {
            child_.terminate();
            ADD_FAILURE() << "kernel-lua did not end; its errors:\n" << err();
            return -1;
        }
    }
    return child_.exit_code();
}

std::string DebugSession::out() const
{
    // While the child runs, this is only what has reached the file so far.
    return readText(folder_ / "out");
}

std::string DebugSession::err() const
{
    return readText(folder_ / "err");
}

}
