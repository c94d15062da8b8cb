// The virtual machine runs chunks compiled by our own luac and opens files through the kernel's hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <utility>
#include <vector>

#include "kernel/Tessivar.h"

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

FILE* recordingOpen(const char* path, const char* mode)
{
    opened.emplace_back(path, mode);
    return std::fopen(path, mode);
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
