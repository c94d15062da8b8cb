// The virtual machine runs chunks compiled by our own luac.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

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
