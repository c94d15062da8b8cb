// kernel-lua: exit statuses and messages, the hooks it traces, module search, and output equal
// to the stock interpreter's.
#include <boost/process.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace bp = boost::process;
namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

fs::path temporaryFolder()
{
    return fs::temp_directory_path();
}

// Runs a program in a folder with the given standard input and extra environment.
Outcome runIn(const fs::path& folder, const fs::path& program, const std::vector<std::string>& arguments,
    const std::string& input = "", const bp::environment& environment = boost::this_process::environment())
{
    const fs::path in = writeText(temporaryFolder() / "run.in", input);
    const fs::path out = temporaryFolder() / "run.out", err = temporaryFolder() / "run.err";
    fs::remove(out);  // the redirection does not truncate
    fs::remove(err);
    const int status = bp::system(bp::exe = program.string(), bp::args = arguments, bp::start_dir = folder.string(),
        environment, bp::std_in < in.string(), bp::std_out > out.string(), bp::std_err > err.string());
    return {status, readText(out), readText(err)};
}

Outcome kernelLua(const std::vector<std::string>& arguments, const std::string& input = "")
{
    return runIn(temporaryFolder(), KERNEL_LUA, arguments, input);
}

fs::path stockLua()
{
    return bp::search_path("lua5.1").string();
}

struct ExitCase {
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string out;
    std::string err;
};

// A test script changed so that its output does not depend on the clock, or runs shorter.
struct Adjustment {
    const char* script;
    const char* from;
    const char* to;
};

const Adjustment adjustments[] = {
    {"fib.lua", "os.clock()", "0"},
    {"printf.lua", "os.date()", "'today'"},
    {"life.lua", "gen>2000", "gen>50"},
};

fs::path adjustedScript(const fs::path& script, const fs::path& folder)
{
    for (const Adjustment& adjustment : adjustments) {
        if (script.filename() != adjustment.script)
            continue;
        std::string text = readText(script);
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
    const std::string usage = "usage: kernel-lua [--trace-hooks] (FILE [ARG]... | - [ARG]... | -e CHUNK)\n";
    const ExitCase cases[] = {
        {{}, "", 2, "", usage},
        {{"-e"}, "", 2, "", usage},
        {{"-e", "x = 1", "extra"}, "", 2, "", usage},
        {{"--verbose", "x.lua"}, "", 2, "", usage},
        {{"-e", "print('ran', ...)"}, "", 0, "ran\n", ""},
        {{"-", "a", "b"}, "print(arg[0], ...)", 0, "-\ta\tb\n", ""},
        {{"-e", "error('boom')"}, "", 1, "", "kernel-lua: (command line):1: boom\n"},
        {{"-e", "x ="}, "", 1, "", "kernel-lua: (command line):1: unexpected symbol near '<eof>'\n"},
        {{"missing.lua"}, "", 1, "", "kernel-lua: cannot open missing.lua: No such file or directory\n"},
        {{"-e", "io.write('out') os.exit(7)"}, "", 7, "out", ""},
        {{"--trace-hooks", "-e", "pcall(error, 'x') pcall(error)"}, "", 0, "",
            "throw hook: x\ncatch hook: std::exception\nthrow hook: nil\ncatch hook: std::exception\n"},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("no arguments") : c.arguments.back());
        const Outcome run = kernelLua(c.arguments, c.input);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// Neither the current folder nor LUA_PATH or LUA_CPATH lead require anywhere.
TEST(KernelLua, RequireIgnoresTheCurrentFolderAndLuaPath)
{
    const fs::path folder = temporaryFolder() / "modules";
    fs::create_directories(folder);
    writeText(folder / "bootstrap.lua", "print('loaded')");
    bp::environment environment = boost::this_process::environment();
    environment["LUA_PATH"] = "./?.lua;;";
    environment["LUA_CPATH"] = "./?.so;;";
    const Outcome run = runIn(folder, KERNEL_LUA,
        {"-e", "print(pcall(require, 'bootstrap')) print(package.path == '', package.cpath == '')"}, "", environment);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("loaded"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.rfind("false\tmodule 'bootstrap' not found:", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\ntrue\ttrue\n"), std::string::npos) << run.out;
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
    for (const auto& entry : fs::directory_iterator(LUA_TEST_SCRIPTS))
        if (entry.path().extension() == ".lua" && entry.path().filename() != "trace-calls.lua")
            scripts.push_back(adjustedScript(entry.path(), folder));
    const std::string compile = "luac5.1 -o " + (folder / "hello.luac").string() + " " + LUA_TEST_SCRIPTS "/hello.lua";
    ASSERT_EQ(std::system(compile.c_str()), 0);
    scripts.push_back(folder / "hello.luac");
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
    ASSERT_GT(scripts.size(), 20u);

    for (const fs::path& script : scripts) {
        SCOPED_TRACE(script.filename().string());
        const std::vector<std::string> arguments = {script.string(), LUA_TEST_SCRIPTS "/hello.lua"};
        const std::string input = readText(script);
        const Outcome ours = runIn(folder, KERNEL_LUA, arguments, input);
        const Outcome theirs = runIn(folder, stock, arguments, input);
        EXPECT_EQ(ours.out, theirs.out);
        EXPECT_EQ(ours.status, theirs.status) << ours.err;
    }
}
