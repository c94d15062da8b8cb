// The kernel configuration: files found through the folder callbacks, the namespaces they leave,
// warnings, native switches and a host's own push.
#include "kernel/tests/support/KernelTesting.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kernel::testing;
namespace fs = std::filesystem;

namespace {

// The callbacks below are lambdas without captures, as plain function pointers need, so they reach
// the folders and the switch log through these file-level variables. SetUp gives them fresh values
// before each test, and a test may change them until it calls buildTree.
fs::path appDir;
fs::path appDataDir;
// The type name is recorded in place of the value, so a switch set to true reads "fast=boolean;".
std::string switches;  // "name=value;" for each native switch set
bool switchesInited = false;

// Follows the Lua C function convention: the return value is the number of results pushed, so an
// empty path answers with no result at all instead of an empty string.
int pushFolder(lua_State* L, const fs::path& folder)
{
    if (folder.empty())
        return 0;
    lua_pushstring(L, folder.c_str());
    return 1;
}

void writeFile(const fs::path& path, const std::string& text)
{
    // SetUp only deletes the test's folders, so the first file written to one has to create it.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed when this statement ends and is
    // complete before a tree is built from it. An existing file is overwritten.
    std::ofstream(path) << text;
}

// What one build gave: the warnings it printed, and the outcome as text.
struct Built {
    std::string printed;
    std::string result;  // the check chunk's result, or the error building the tree
};

// Builds the tree in a new universe, twice (the second push must give the same table), and runs a
// check chunk with it as the global "tree".
Built buildTree(const std::string& check)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    // Text still in stdio's buffer from earlier would otherwise be written after the redirection
    // and be taken for output of the build.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    // Both pushes and the assignments run inside runNative, so an error raised while building
    // comes back as a status and message.
    const Outcome pushed = runNative(L, [](lua_State* state) {
        KrConfiguration_push(state);
        KrConfiguration_push(state);
        // lua_setglobal pops the top of the stack, so "again" takes the second push and "tree" the
        // first.
        lua_setglobal(state, "again");
        lua_setglobal(state, "tree");
        return std::string();
    });
    // Moves buffered warnings into the capture before it is read.
    std::fflush(stdout);
    Built built{::testing::internal::GetCapturedStdout(), pushed.message};
    // After a failed build there is no tree to check, so the result keeps the error message.
    // Otherwise the check's own result replaces it.
    if (pushed.status == 0)
        built.result = runChunk(L, "assert(tree == again) " + check).message;
    ZtLuaState_close(L);
    return built;
}

// Gives each test an empty pair of folders and callbacks that point to them. The files a test
// writes are read only when it calls buildTree, so the order is: write files, change folders or
// callbacks if needed, then build.
class Configuration : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path root = fs::path(std::getenv("TMPDIR")) / "configuration";
        // Removes files left by an earlier test or run, which would otherwise be read as
        // configuration here.
        fs::remove_all(root);
        appDir = root / "app";
        appDataDir = root / "data";
        switches.clear();
        switchesInited = false;
        // The braces set every callback to null, so those not assigned below, such as push, count
        // as absent.
        KrConfigurationCallbacks callbacks{};
        callbacks.getAppDir = [](lua_State* L) { return pushFolder(L, appDir); };
        callbacks.getAppDataDir = [](lua_State* L) { return pushFolder(L, appDataDir); };
        callbacks.areNativeSwitchesInited = [](lua_State* L) {
            lua_pushboolean(L, switchesInited);
            return 1;
        };
        // The library calls this with the switch's name at index 1 and its value at index 2.
        callbacks.setNativeSwitch = [](lua_State* L) {
            switches += std::string(lua_tostring(L, 1)) + "=" + luaL_typename(L, 2) + ";";
            return 0;
        };
        KrConfiguration_setConfigurationCallbacks(&callbacks);
    }
    // The callbacks belong to the process, not to a universe, so they are taken out again before
    // other tests run.
    void TearDown() override { KrConfiguration_setConfigurationCallbacks(nullptr); }
};

// pairs gives no fixed order, so the names are sorted before they are joined. The chunk ends in an
// expression, which lets a test append " .. more" to it.
const char* const readLoggers = "local names = {} for name in pairs(tree.loggers) do names[#names + 1] = name end "
                                "table.sort(names) return table.concat(names, ',')";

}

TEST_F(Configuration, WithoutFilesEveryNamespaceReadsEmpty)
{
    // The first operand reads tree.loggers, which yields an empty table and so a nil from next.
    // The rawget comes after that read and shows that reading did not store the namespace in the
    // tree.
    const Built built = buildTree("return tostring(next(tree.loggers)) .. tostring(rawget(tree, 'loggers'))");
    EXPECT_EQ(built.printed, "");
    EXPECT_EQ(built.result, "nilnil");
}

TEST_F(Configuration, LaterFilesReplaceWholeNamespacesAndFieldAssignmentsMerge)
{
    // The reading order is the application folder's config.lua, then its config.lua.txt, then the
    // same two names in the data folder. Here the first file creates the namespace and the next
    // two add one field each, giving three names.
    writeFile(appDir / "config.lua", "loggers = {first = {logLevel = 'debug', action = 'print'}}");
    writeFile(appDir / "config.lua.txt", "loggers.second = {logLevel = 'info'}");
    writeFile(appDataDir / "config.lua", "loggers.third = {} other = {value = 1}");
    EXPECT_EQ(buildTree(readLoggers).result, "first,second,third");

    // This file is read last and assigns the whole namespace, so first, second and third are gone.
    // The namespace "other" from the file before is untouched, hence "last" followed by 1.
    writeFile(appDataDir / "config.lua.txt", "loggers = {last = {}}");
    EXPECT_EQ(buildTree(readLoggers + std::string(" .. tree.other.value")).result, "last1");
}

TEST_F(Configuration, FaultyFilesAndValuesAreReportedAndIgnored)
{
    // A top-level entry has to be a table: x is reported and dropped, while loggers from the same
    // file is kept.
    writeFile(appDir / "config.lua", "x = 1 loggers = {kept = {}}");
    // A syntax error stops this file before it runs, so it changes nothing.
    writeFile(appDir / "config.lua.txt", "loggers =");
    // Inside a file the name error reads as an empty namespace, so calling it fails. The
    // assignment before the call has already taken effect, which is why "lost" is among the names
    // below.
    writeFile(appDataDir / "config.lua", "loggers.lost = {} error('boom')");  // files see namespaces, no globals
    const Built built = buildTree(readLoggers + std::string(" .. ' ' .. tostring(rawget(tree, 'x'))"));
    // Warnings come in reading order. The full path is a field of its own, while the Lua message
    // names the chunk "config.lua" even for config.lua.txt.
    EXPECT_EQ(built.printed,
        "KrConfiguration\tWARN\tignoring non-table top level entry\tx\n"
        "KrConfiguration\tWARN\tCould not load file: \t" + (appDir / "config.lua.txt").string()
            + "\t[string \"config.lua\"]:1: unexpected symbol near '<eof>'\n"
              "KrConfiguration\tWARN\tCould not load file: \t" + (appDataDir / "config.lua").string()
            + "\t[string \"config.lua\"]:1: attempt to call global 'error' (a table value)\n");
    EXPECT_EQ(built.result, "kept,lost nil");
}

TEST_F(Configuration, NativeSwitchesAreSetUnlessTheHostAppliedThem)
{
    writeFile(appDataDir / "config.lua", "nativeSwitches = {fast = true}");
    // An empty check still runs the assertion that both pushes gave the same table.
    buildTree("");
    EXPECT_EQ(switches, "fast=boolean;");
    switches.clear();
    // Same file, but the host now reports its switches as applied, so the build must not call
    // setNativeSwitch at all.
    switchesInited = true;
    buildTree("");
    EXPECT_EQ(switches, "");
}

// A trailing separator is not doubled.
TEST_F(Configuration, FoldersAreJoinedWithTheFileName)
{
    // A file that cannot be parsed is the means to see the joined path, because the warning prints
    // it.
    writeFile(appDir / "config.lua", "x =");
    // The folder now ends in a separator, so the expected path is the folder's text directly
    // followed by the file name.
    appDir += "/";
    const Built built = buildTree("");
    EXPECT_NE(built.printed.find("\t" + appDir.string() + "config.lua\t"), std::string::npos) << built.printed;
}

// With no callbacks the application folder is "." and there is no application-data folder, so a
// file in the current folder is read as "./config.lua" and again as "config.lua".
TEST_F(Configuration, WithoutCallbacksTheCurrentFolderIsReadTwice)
{
    KrConfiguration_setConfigurationCallbacks(nullptr);
    // On the first read count is an empty namespace, so n becomes 0 + 1. On the second it becomes
    // 1 + 1 = 2. The call to broken fails after the assignment, so the count stays and each read
    // also prints a warning with its path.
    writeFile(appDir / "config.lua", "count = {n = (count.n or 0) + 1} broken()");
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process, so it is put back right after the build.
    fs::current_path(appDir);
    const Built built = buildTree("return tree.count.n");
    fs::current_path(previous);
    EXPECT_EQ(built.result, "2");
    EXPECT_NE(built.printed.find("\t./config.lua\t"), std::string::npos) << built.printed;
    EXPECT_NE(built.printed.find("\tconfig.lua\t"), std::string::npos) << built.printed;
}

TEST_F(Configuration, AHostPushReplacesTheScript)
{
    // Only push is set here, so the folder callbacks from SetUp are no longer in force.
    KrConfigurationCallbacks callbacks{};
    callbacks.push = [](lua_State* L) {
        lua_pushstring(L, "host tree");
        return 1;
    };
    KrConfiguration_setConfigurationCallbacks(&callbacks);
    // Reading this file would print a warning, so the empty output below shows that it was not
    // read.
    writeFile(appDir / "config.lua", "x =");
    // The host's value reaches the caller as it is, and the registry has no KrConfiguration entry,
    // which reads as nil.
    const Built built = buildTree("return tree .. tostring(debug.getregistry().KrConfiguration)");
    EXPECT_EQ(built.printed, "");
    EXPECT_EQ(built.result, "host treenil");
}
