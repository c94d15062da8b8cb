// The library entry and the embedded-code loader: modules from the application's resources, natives first.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/ProjectFolders.h"
#include "qellua/ScriptState.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace qellua_tests {

namespace {

// The chunk compiled by the given compiler.
std::string Compiled(const std::string& compiler, const std::string& source)
{
    // TMPDIR must be set, since getenv's result goes straight into a path, which cannot be built
    // from a null pointer.
    const std::filesystem::path folder = std::getenv("TMPDIR");
    const std::filesystem::path input = folder / "chunk.lua", output = folder / "chunk.luac";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the compiler reads it.
    std::ofstream(input) << source;
    const std::string command = compiler + " -o " + output.string() + " " + input.string();
    // A fatal assertion cannot be used in a function that returns a value, so after a failure the
    // code below still runs.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // Binary mode and the iterator pair keep every byte of the compiled chunk, zero bytes
    // included.
    std::ifstream in(output, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reports how the loader ran the chunk: the chunk name it was given, whether its environment is
// the global table, and the first argument passed to it, which require sets to the module name.
const char* const describeChunk =
    "local source = debug.getinfo(1, 'S').source "
    "return {source = source, globals = getfenv(1) == _G, name = ...}";

}

using LoaderTest = BindingsTest;

TEST_F(LoaderTest, FindsModulesByResourceNameWithTheGlobalsAsEnvironment)
{
    // The two resources differ in letter case, so that the names below must be matched to both
    // spellings.
    AddModule(u"A_B_C", describeChunk);
    AddModule(u"x_y", describeChunk);
    struct Case {
        const char* module;
        const char* source;
    };
    // 'a.b.c' and 'A.b.C' both reach A_B_C, yet each reports its own spelling. require caches by
    // the exact name, so the chunk runs once for each spelling.
    const Case cases[] = {
        {"a.b.c", "a.b.c"},  // upper-case resource, any case of module name
        {"A.b.C", "A.b.C"},
        {"x.y", "x.y"},      // dots and underscores reach one resource
        {"x_y", "x_y"},
    };
    for (const Case& c : cases) {
        const std::string module = c.module;
        // This require runs the chunk; the two after it get the same table back from
        // package.loaded.
        EXPECT_EQ(Eval("require('" + module + "').source"), c.source) << module;
        EXPECT_EQ(Eval("require('" + module + "').globals"), "true") << module;
        EXPECT_EQ(Eval("require('" + module + "').name"), module) << module;
    }
    const std::string missing = Error("require 'no.such.module'");
    EXPECT_NE(missing.find("module 'no.such.module' not found"), std::string::npos) << missing;
}

TEST_F(LoaderTest, LoadsTextAndChunksOfBothCompilers)
{
    AddModule(u"TEXT", "return 'text'");
    // Both calls of Compiled write the same two files. That does no harm, because each returns the
    // bytes as a string before the next one starts.
    AddModule(u"STOCK", Compiled("luac5.1", "return 'stock'"));
    AddModule(u"OURS", Compiled(PROFILER_LUAC, "return 'ours'"));
    EXPECT_EQ(Eval("require 'text'"), "text");
    EXPECT_EQ(Eval("require 'stock'"), "stock");
    EXPECT_EQ(Eval("require 'ours'"), "ours");
}

TEST_F(LoaderTest, ABrokenChunksMessageIsInRequiresError)
{
    // Text that cannot be compiled: an operand is missing after the sign.
    AddModule(u"BROKEN", "return +");
    const std::string error = Error("require 'broken'");
    // Lua 5.1's require adds the strings its loaders return to its own "not found" message, while
    // an error raised by a loader would replace it. Finding both parts shows that the syntax error
    // was handed back as a string.
    EXPECT_NE(error.find("module 'broken' not found"), std::string::npos) << error;
    EXPECT_NE(error.find("unexpected symbol"), std::string::npos) << error;
}

TEST_F(LoaderTest, NativeModulesNeverReachTheLoader)
{
    // Each native module gets a resource under its own name that raises an error when run, so a
    // require below that reached the resource would fail instead of returning the native table.
    for (const char16_t* resource : {u"QELLUA_QELSTRING", u"QELLUA_PROPLIST", u"QELLUA_QELTHEME",
                                     u"QELLUA_QELCORE_QELTYPES", u"QELLUA_QELLOGGING", u"QELLUA_DEBUGSUPPORT"})
        AddModule(resource, "error('the resource was loaded')");
    Run("assert(type(require('qellua.qelString').Trim) == 'function')");
    Run("assert(type(require('qellua.proplist').NewPropList) == 'function')");
    Run("assert(require('qellua.qelTheme').kColor_ApplicationDomainStart == 10000)");
    Run("assert(require('qellua.qelcore.qelTypes').QEL_OS_Flag_THIS_ONE == 4)");
    Run("assert(type(require('qellua.qelLogging').doLogMessage) == 'function')");
    Run("assert(type(require('qellua.debugSupport').coverageSupport.currentResults) == 'function')");
}

TEST_F(LoaderTest, RequireReachesTheLoadedLibrary)
{
    // The opener that require found on package.cpath is this process's own copy of the library.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "cpath");
    std::string path = lua_tostring(L, -1);
    // Only the first question mark is replaced, so cpath must be a single template: "/lib/?.so"
    // becomes "/lib/qellua.so".
    path.replace(path.find("?"), 1, "qellua");
    // The path was copied into a std::string above, because Lua's pointer is only good while the
    // value stays reachable.
    lua_settop(L, 0);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loadlib");
    lua_pushstring(L, path.c_str());
    lua_pushstring(L, "luaopen_qellua_qelcore_qelTypes");
    // loadlib reports a failure by returning nil, not by raising an error, so this passes even
    // then; the comparison below is what catches it.
    ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0);
    // Equal addresses mean that the dynamic linker gave back the library already in the process
    // and not a second copy with its own static data.
    EXPECT_EQ(lua_tocfunction(L, -1), &luaopen_qellua_qelcore_qelTypes);
    lua_settop(L, 0);
}

TEST_F(LoaderTest, InitLuaTwiceReusesTheLibraryTable)
{
    // The old tables are kept in globals so that their identity can be compared after the second
    // call.
    Run("first, firstNumeric = qellua, qellua.numeric");
    qellua::InitLua(L);
    lua_settop(L, 0);
    Run("assert(qellua == first and package.loaded.qellua == first)");
    // The outer table is reused but its numeric part is built anew, so a script holding the old
    // numeric table does not see the new one.
    Run("assert(qellua.numeric ~= firstNumeric and type(qellua.numeric.invertMatrix) == 'function')");
    Run("assert(type(qelString.MatchB) == 'function')");
}

TEST_F(LoaderTest, AFailedInstallIsLogged)
{
    // Without the library's folder on package.cpath the loader cannot be required.
    Run("package.cpath = '' package.loaded['qellua.EmbeddedCodeLoader'] = nil");
    const std::filesystem::path log = std::filesystem::path(std::getenv("TMPDIR")) / "console.log";
    qelcore::utility::SetConsoleLogFile(log);
    qellua::InitEmbeddedCodeLoader(L);
    // The log file is not tied to the Lua state, so it is reset here, before the file is read and
    // before other tests run.
    qelcore::utility::SetConsoleLogFile({});
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("qellua.EmbeddedCodeLoader"), std::string::npos) << text;
    // A failed install must leave the stack balanced too.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LoaderTest, PlatformFlagsEqualTheTestStandIn)
{
    Run("local native = require 'qellua.qelcore.qelTypes' "
        "local standIn = dofile('" PROFILER_SCRIPTS "/tests/standins/qellua/qelcore/qelTypes.lua') "
        "for name, value in pairs(standIn) do assert(native[name] == value, name) end "
        "for name, value in pairs(native) do assert(standIn[name] == value, name) end "
        "assert(getmetatable(native) == nil and debug.getregistry()['qellua.core.qelTypes'].__index)");
    EXPECT_FALSE(qel::lua::utility::GetProjectBaseDir().Path().empty());
}

TEST_F(LoaderTest, AStateOpensWithTheHostsLibrariesBeforeItsModulePathsAndLoader)
{
    // The callback runs while the state is being opened. It records in the global host what exists
    // at that moment, to be compared with the finished state below.
    qellua::ScriptState opened = qellua::OpenScriptState({"/scripts/?.lua", [](lua_State* state) {
        luaL_dostring(state, "host = {bindings = type(qellua) == 'table' and type(qelLogging) == 'table', "
                             "path = package.path, loaders = #package.loaders}");
    }});
    ASSERT_NE(opened.L, nullptr);
    EXPECT_EQ(lua_gettop(opened.L), 0);
    // The fixture's helpers run on the new state meanwhile.
    lua_State* const fixtureState = std::exchange(L, opened.L);
    EXPECT_EQ(Eval("host.bindings"), "true");
    // The callback must still see another path, since the given one is set after it returns.
    EXPECT_NE(Eval("host.path"), "/scripts/?.lua");
    // Exactly one loader is added after the callback: if it counted 4, the finished state has 5.
    EXPECT_EQ(Eval("#package.loaders - host.loaders"), "1");
    EXPECT_EQ(Eval("package.path"), "/scripts/?.lua");
    EXPECT_EQ(Eval("require('qellua.qelcore.qelTypes').QEL_OS_Flag_THIS_ONE"), "4");
    EXPECT_EQ(Eval("require('vellam.RectF32') ~= nil"), "true");
    // L must point to the fixture's own state again before the other one is closed, or the fixture
    // would go on to use a closed state.
    L = fixtureState;
    // Closing also clears both pointers in the caller's object, as the checks below show.
    qellua::CloseScriptState(opened);
    EXPECT_EQ(opened.L, nullptr);
    EXPECT_EQ(opened.universe, nullptr);
}

}
