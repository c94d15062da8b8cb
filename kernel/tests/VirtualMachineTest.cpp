// The virtual machine runs chunks compiled by our own luac and opens files through the kernel's hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <utility>
#include <vector>

#include "kernel/Tessivar.h"
#include "kernel/tests/support/KernelTesting.h"

namespace {

using StatePtr = std::unique_ptr<lua_State, decltype(&lua_close)>;

StatePtr openState()
{
    StatePtr state(luaL_newstate(), &lua_close);
    luaL_openlibs(state.get());
    return state;
}

std::filesystem::path tempFolder()
{
    return std::getenv("TMPDIR");
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

std::vector<std::pair<std::string, std::string>> opened;

// A state whose allocator remembers the largest block asked for.
struct RecordingAllocator {
    size_t largest = 0;
    static void* allocate(void* data, void* block, size_t, size_t size)
    {
        if (size == 0) {
            std::free(block);
            return nullptr;
        }
        auto* self = static_cast<RecordingAllocator*>(data);
        self->largest = std::max(self->largest, size);
        return std::realloc(block, size);
    }
};

std::string dumped(const char* source)
{
    auto state = openState();
    EXPECT_EQ(luaL_loadstring(state.get(), source), 0);
    std::string chunk;
    lua_dump(state.get(), [](lua_State*, const void* bytes, size_t size, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
        return 0;
    }, &chunk);
    return chunk;
}

// Offsets in a dumped main function: after the 12-byte header come its source (a size and the
// bytes), two line numbers and four bytes, then the instruction count and the instructions, then
// the constant count and the constants, each a type byte and its value.
size_t codeCountAt(const std::string& chunk)
{
    uint64_t sourceSize = 0;
    std::memcpy(&sourceSize, chunk.data() + 12, sizeof sourceSize);
    return 12 + sizeof sourceSize + sourceSize + 12;
}

uint32_t wordAt(const std::string& chunk, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, chunk.data() + at, sizeof word);
    return word;
}

void putWord(std::string& chunk, size_t at, uint32_t word)
{
    std::memcpy(&chunk[at], &word, sizeof word);
}

size_t constantCountAt(const std::string& chunk)
{
    const size_t codeCount = codeCountAt(chunk);
    return codeCount + 4 + 4 * size_t{wordAt(chunk, codeCount)};
}

FILE* recordingOpen(const char* path, const char* mode)
{
    opened.emplace_back(path, mode);
    return std::fopen(path, mode);
}

int finalizedCount = 0;

void pushCounted(lua_State* L, int left);

// A counted userdata's finalizer: counts it, then makes the next of its chain (none after 0; without end below 0).
int finalizeCounted(lua_State* L)
{
    ++finalizedCount;
    const int left = *static_cast<int*>(lua_touserdata(L, 1));
    if (left != 0)
        pushCounted(L, left - 1);
    return 0;
}

void pushCounted(lua_State* L, int left)
{
    *static_cast<int*>(lua_newuserdata(L, sizeof(int))) = left;
    if (luaL_newmetatable(L, "counted")) {
        lua_pushcfunction(L, finalizeCounted);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
}

}

TEST(VirtualMachine, RunsAChunkCompiledByLuac)
{
    const auto source = tempFolder() / "sum.lua";
    const auto compiled = tempFolder() / "sum.luac";
    writeText(source, "local t = 0\nfor i = 1, 10 do t = t + i * i end\nreturn t, string.format('%d', t)\n");
    const std::string command = std::string(PROFILER_LUAC) + " -o " + compiled.string() + " " + source.string();
    ASSERT_EQ(std::system(command.c_str()), 0);

    auto state = openState();
    ASSERT_EQ(luaL_loadfile(state.get(), compiled.c_str()), 0) << lua_tostring(state.get(), -1);
    ASSERT_EQ(lua_pcall(state.get(), 0, 2, 0), 0) << lua_tostring(state.get(), -1);
    EXPECT_EQ(lua_tointeger(state.get(), -2), 385);
    EXPECT_STREQ(lua_tostring(state.get(), -1), "385");
}

TEST(VirtualMachine, ReportsSyntaxErrorsWithTheChunkName)
{
    auto state = openState();
    const char* chunk = "return 1 +";
    ASSERT_EQ(luaL_loadbuffer(state.get(), chunk, 10, "=broken"), LUA_ERRSYNTAX);
    EXPECT_NE(std::string(lua_tostring(state.get(), -1)).find("broken:1:"), std::string::npos);
}

TEST(VirtualMachine, IoOpensNamedFilesThroughTheKernelHook)
{
    const std::string in = (tempFolder() / "in.txt").string(), out = (tempFolder() / "out.txt").string();
    writeText(in, "line\n");
    auto state = openState();
    lua_pushstring(state.get(), in.c_str());
    lua_setglobal(state.get(), "input");
    lua_pushstring(state.get(), out.c_str());
    lua_setglobal(state.get(), "output");
    const char* chunk = "io.open(input):close() for _ in io.lines(input) do end io.input(input) io.output(output)";
    KrHooks_setFOpenHook(recordingOpen);
    ASSERT_EQ(luaL_dostring(state.get(), chunk), 0) << lua_tostring(state.get(), -1);
    KrHooks_setFOpenHook(nullptr);
    ASSERT_EQ(luaL_dostring(state.get(), chunk), 0) << lua_tostring(state.get(), -1);
    const std::vector<std::pair<std::string, std::string>> expected = {{in, "r"}, {in, "r"}, {in, "r"}, {out, "w"}};
    EXPECT_EQ(opened, expected);
}

// "FD TARGET" per descriptor past the standard three in a listing of `ls -l /proc/self/fd`, but for the folder that ls
// reads.
std::set<std::string> listedDescriptors(const std::filesystem::path& listing)
{
    std::set<std::string> descriptors;
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);) {
        const std::size_t arrow = line.find(" -> ");
        const std::size_t number = arrow == std::string::npos ? arrow : line.rfind(' ', arrow - 1);
        if (number != std::string::npos && std::stoi(line.substr(number + 1, arrow - number - 1)) > 2
            && line.compare(arrow + 4, 6, "/proc/") != 0)
            descriptors.insert(line.substr(number + 1));
    }
    return descriptors;
}

// A program a script starts (os.execute, io.popen) gets none of the files the script holds: those of io.open,
// io.lines and io.output, and the pipe of another io.popen; it gets what a program started before they were opened got.
TEST(VirtualMachine, ProgramsAScriptStartsGetNoneOfItsFiles)
{
    const std::filesystem::path folder = tempFolder() / "children";
    std::filesystem::create_directory(folder);
    writeText(folder / "held.txt", "line\n");
    auto state = openState();
    lua_pushstring(state.get(), folder.c_str());
    lua_setglobal(state.get(), "folder");
    const char* chunk = R"(
        local function listing(name) return "ls -l /proc/self/fd > '" .. folder .. "/" .. name .. "'" end
        os.execute(listing("before"))
        local held = {io.open(folder .. "/held.txt"), io.open(folder .. "/held.txt", "a+b"), io.popen("cat", "w")}
        local lines = io.lines(folder .. "/held.txt")
        io.output(folder .. "/output.txt")
        os.execute(listing("execute"))
        io.popen(listing("popen")):close()
        for _, file in ipairs(held) do file:close() end
        io.output():close())";
    ASSERT_EQ(luaL_dostring(state.get(), chunk), 0) << lua_tostring(state.get(), -1);
    const std::set<std::string> before = listedDescriptors(folder / "before");
    EXPECT_EQ(listedDescriptors(folder / "execute"), before);
    EXPECT_EQ(listedDescriptors(folder / "popen"), before);
}

// Cases stock 5.1 gets wrong (undefined behaviour, a crash) answered with values or script errors.
TEST(VirtualMachine, LibraryEdgesAnswerWithValuesOrErrors)
{
    struct Case {
        const char* chunk;
        int status;
        std::string answer;  // the first result as text, or the error message
    };
    const Case cases[] = {
        {"return select('#', unpack({}, -2^31 + 2, 2^31 - 1))", LUA_ERRRUN, "t:1: too many results to unpack"},
        {"return select('#', unpack({}, 2^31 - 3, 2^31 - 1))", 0, "3"},
        {"local x = math.random(0, 2^31 - 1) return tostring(x >= 0 and x < 2^31 and x % 1 == 0)", 0, "true"},
        {"local x = math.random(-2^31 + 1, 2^31 - 1) return tostring(x >= -2^31 and x < 2^31)", 0, "true"},
        {"return os.time{year = -2^31, month = 1, day = 1}", LUA_ERRRUN, "t:1: field 'year' is out-of-bound"},
        {"return os.time{year = 2000, month = -2^31, day = 1}", LUA_ERRRUN, "t:1: field 'month' is out-of-bound"},
        {"return os.time{year = 2000, month = 1, day = 2^53}", LUA_ERRRUN, "t:1: field 'day' is out-of-bound"},
        {"return os.time{year = 2000, month = 1, day = 1, hour = 0} - os.time{year = 1999, month = 12, day = 31, hour = 0}",
            0, "86400"},
        {"local f = io.tmpfile() local r = {f:read(0), f:read('*l')} f:close() return #r", 0, "0"},
        {"local f = io.tmpfile() f:write('x') f:seek('set') local r = f:read(0) f:close() return r", 0, ""},
        {"return string.find(('a'):rep(300000), ('a?'):rep(300000))", LUA_ERRRUN, "t:1: pattern too complex"},
        {"return select(2, string.gsub(('a'):rep(300000), ('a?'):rep(300000), ''))", LUA_ERRRUN,
            "t:1: pattern too complex"},
        {"for x in string.gmatch(('a'):rep(300), ('a?'):rep(300)) do end", LUA_ERRRUN, "t:1: pattern too complex"},
        {"return string.match(('a'):rep(150), ('a?'):rep(150) .. '$')", 0, std::string(150, 'a')},
    };
    auto state = openState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        const kernel::testing::Outcome outcome = kernel::testing::runChunk(state.get(), c.chunk);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.message, c.answer);
    }
}

// Damaged chunks are refused with a message before anything of their claimed size is allocated.
TEST(VirtualMachine, PrecompiledChunksAreCheckedBeforeAnythingIsAllocated)
{
    struct Case {
        const char* name;
        const char* source;
        std::function<void(std::string&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"instruction count past the end", "local t = {} return t",
            [](std::string& c) { putWord(c, codeCountAt(c), 0x20000000); }, "unexpected end"},
        {"constant count past the end", "return 'abc'",
            [](std::string& c) { putWord(c, constantCountAt(c), 0x7fffffff); }, "unexpected end"},
        {"string length past the end", "return 'abc'",
            [](std::string& c) { putWord(c, constantCountAt(c) + 5, 0x7fffffff); }, "unexpected end"},
        {"missing string constant", "return 'abc'",
            [](std::string& c) { c.replace(constantCountAt(c) + 5, 8 + 4, std::string(8, '\0')); }, "bad constant"},
        {"table of 2^31 slots", "local t = {} return t",
            [](std::string& c) { putWord(c, codeCountAt(c) + 4, wordAt(c, codeCountAt(c) + 4) | 255u << 23); },
            "bad code"},
        {"truncated", "local t = {1, 2, 3} return t", [](std::string& c) { c.resize(c.size() - 9); }, "unexpected end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string chunk = dumped(c.source);
        c.damage(chunk);
        RecordingAllocator allocator;
        StatePtr state(lua_newstate(RecordingAllocator::allocate, &allocator), &lua_close);
        luaL_openlibs(state.get());
        allocator.largest = 0;
        ASSERT_EQ(luaL_loadbuffer(state.get(), chunk.data(), chunk.size(), "=damaged"), LUA_ERRSYNTAX);
        EXPECT_EQ(std::string(lua_tostring(state.get(), -1)), std::string("damaged: ") + c.message + " in precompiled chunk");
        EXPECT_LT(allocator.largest, 64u * 1024);
    }
    // the checks leave sound chunks alone, nested functions and debug information included
    auto state = openState();
    const std::string chunk = dumped("local up = 'u' return (function(a) local b = a .. up return b end)('x')");
    ASSERT_EQ(luaL_loadbuffer(state.get(), chunk.data(), chunk.size(), "=sound"), 0) << lua_tostring(state.get(), -1);
    ASSERT_EQ(lua_pcall(state.get(), 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(state.get(), -1), "xu");
}

// Userdata that finalizers make while a state closes are finalized too, so that what they own is not lost; a chain
// that never ends still lets the close end.
TEST(VirtualMachine, ClosingFinalizesWhatFinalizersMake)
{
    for (const int chain : {3, -1}) {
        finalizedCount = 0;
        lua_State* L = luaL_newstate();
        pushCounted(L, chain);
        lua_setglobal(L, "kept");
        lua_close(L);
        if (chain > 0)
            EXPECT_EQ(finalizedCount, chain + 1);
        else
            EXPECT_GT(finalizedCount, 1);
    }
}
