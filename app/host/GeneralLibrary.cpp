// The General library's table and its functions other than the URL requests.
#include "app/host/GeneralLibrary.h"

#include "app/host/ConfigFilePaths.h"
#include "app/host/Demangler.h"
#include "app/host/GeneralState.h"
#include "app/host/NumberSeparators.h"
#include "app/host/ProgramVersion.h"
#include "app/host/ScreenPixels.h"
#include "app/host/TextForms.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/subprocess/DetachedProcess.h"
#include "platform/unicode/Utf16.h"
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/FileComparison.h"
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/TimeStampedName.h"

#include "kernel/Tessivar.h"

#include <boost/program_options/parsers.hpp>

#include <filesystem>

namespace pelisca {

namespace {

// Gives scripts a table of native functions, which mostly check their arguments, call a host
// helper and push the result. OpenGeneralLibrary makes one state object and registers the
// functions with it as their shared upvalue; those that need the clock, the debug switch or the
// URL requests get it back through GeneralStateOf. The demangler is not part of that state: it
// belongs to the process and is started and stopped by the script.
constexpr lua_Number mebibyte = 1048576;

// The view points into Lua's own string, so it holds only while that string stays on the stack;
// copy it to keep it longer. The length comes from Lua, so zero bytes in the text survive. A
// number is turned into a string in place, and other types raise a Lua error.
std::string_view checkText(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return {text, length};
}

void pushText(lua_State* L, std::string_view text)
{
    // Lua copies the bytes, so callers may pass a temporary string.
    lua_pushlstring(L, text.data(), text.size());
}

int writeLog(lua_State* L)
{
    platform::WriteConsoleLogLine(checkText(L, 1));
    return 0;
}

int currentTimeMillis(lua_State* L)
{
    const auto elapsed = std::chrono::steady_clock::now() - GeneralStateOf(L).openedAt;
    // The division is between integers, so the script gets whole milliseconds: 2999 microseconds
    // give 2.
    lua_pushnumber(L, lua_Number(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / 1000));
    return 1;
}

int demangleBrisalName(lua_State* L)
{
    pushText(L, DemangleBrisalName(std::string(checkText(L, 1))));
    return 1;
}

int getTelemetryConfigFilePaths(lua_State* L)
{
    const std::vector<std::filesystem::path> paths = TelemetryConfigFilePaths(lua_toboolean(L, 1) != 0);
    lua_createtable(L, int(paths.size()), 0);
    for (size_t i = 0; i < paths.size(); ++i) {
        pushText(L, paths[i].string());
        // Script arrays start at 1, so paths[0] goes to index 1. The call pops the path, leaving
        // the table on top for the next round and for the return.
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int getChangelistNumber(lua_State* L)
{
    lua_pushstring(L, kFullVersion);
    return 1;
}

int getNumberSeparators(lua_State* L)
{
    lua_createtable(L, 0, 2);
    lua_pushstring(L, GetDecimalSeparator());
    lua_setfield(L, -2, "decimalSeparator");
    lua_pushstring(L, GetThousandSeparator());
    lua_setfield(L, -2, "thousandSeparator");
    return 1;
}

int encodeXMLCharacters(lua_State* L)
{
    pushText(L, EncodeReservedCharacters(checkText(L, 1)));
    return 1;
}

int isWebkitEnabled(lua_State* L)
{
    // The answer is the switch copied from the host when the library opened.
    lua_pushboolean(L, GeneralStateOf(L).debugMenu ? 1 : 0);
    return 1;
}

int getDebugOutputPath(lua_State* L)
{
    const std::string_view name = checkText(L, 1), suffix = checkText(L, 2);
    std::string path, failure;
    try {
        const std::filesystem::path folder = telemetry::getUserDirectory() / "PeliscaDocuments";
        std::filesystem::create_directories(folder);
        path = (folder / telemetry::makeTimeStampedName(name, suffix)).string();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // luaL_error does not return, so it is called only after the handler has ended and released
    // the caught exception.
    if (!failure.empty())
        return luaL_error(L, "%s", failure.c_str());
    pushText(L, path);
    return 1;
}

int executeCommandLine(lua_State* L)
{
    // Splits at blanks and honours quotes: tool "a b" c gives the three arguments tool, a b and c.
    // A blank line gives none, and then nothing is started.
    const std::vector<std::string> arguments = boost::program_options::split_unix(std::string(checkText(L, 1)));
    if (!arguments.empty())
        platform::startDetachedProcess(arguments);
    return 0;
}

int isChromeRunning(lua_State* L)
{
    // No process is looked up; the answer is a constant false.
    lua_pushboolean(L, 0);
    return 1;
}

int convertFullWidthAndIdeographicCharacters(lua_State* L)
{
    pushText(L, platform::utf16ToUtf8(ConvertFullWidthAndIdeographicCharacters(platform::utf8ToUtf16(checkText(L, 1)))));
    return 1;
}

int compareFiles(lua_State* L)
{
    const std::string first(checkText(L, 1)), second(checkText(L, 2));
    lua_pushboolean(L, telemetry::filesAreEqual(first, second) ? 1 : 0);
    return 1;
}

int startCppFilt(lua_State* L)
{
    StartDemangler();
    return 0;
}

int stopCppFilt(lua_State* L)
{
    StopDemangler();
    return 0;
}

int getRealMemoryInUse(lua_State* L)
{
    // Whole mebibytes, rounded down: 5767168 bytes, or 5.5 MiB, give 5. The cast of the divisor
    // keeps the division in integers.
    lua_pushinteger(L, lua_Integer(telemetry::getWorkingSetSize() / uint64_t(mebibyte)));
    return 1;
}

int getRealPrivateMemoryInUse(lua_State* L)
{
    lua_pushinteger(L, lua_Integer(telemetry::getPrivateBytes() / uint64_t(mebibyte)));
    return 1;
}

// The null pair at the end is what stops luaL_openlib.
const luaL_Reg functions[] = {
    {"log", writeLog},
    {"currentTimeMillis", currentTimeMillis},
    {"demangleBrisalName", demangleBrisalName},
    {"getTelemetryConfigFilePaths", getTelemetryConfigFilePaths},
    {"openURLAsync", OpenUrlAsync},
    {"getChangelistNumber", getChangelistNumber},
    {"getNumberSeparators", getNumberSeparators},
    {"encodeXMLCharacters", encodeXMLCharacters},
    {"isWebkitEnabled", isWebkitEnabled},
    {"getDebugOutputPath", getDebugOutputPath},
    {"executeCommandLine", executeCommandLine},
    {"isChromeRunning", isChromeRunning},
    {"convertFullWidthAndIdeographicCharacters", convertFullWidthAndIdeographicCharacters},
    {"openURL", OpenUrl},
    {"captureBitmap", CaptureBitmap},
    {"compareBitmaps", CompareBitmaps},
    {"getPixels", GetPixels},
    {"compareFiles", compareFiles},
    {"startCppFilt", startCppFilt},
    {"stopCppFilt", stopCppFilt},
    {"getRealMemoryInUse", getRealMemoryInUse},
    {"getRealPrivateMemoryInUse", getRealPrivateMemoryInUse},
    {"makeFilePrivate", MakeFilePrivateFunction},
    {nullptr, nullptr},
};

}

void OpenGeneralLibrary(lua_State* L, GeneralHost host)
{
    GeneralState& state = PushGeneralState(L);
    state.debugMenu = host.debugMenu;
    state.delivery = std::make_shared<UrlDelivery>();
    // The main state is kept instead of L, which may be a coroutine that is collected before a
    // request completes.
    state.delivery->mainState = lua_getmainstate(L);
    state.delivery->mainThread = std::move(host.mainThread);
    // The registry's copy keeps the userdata alive until the state closes, even if a script drops
    // the General table; otherwise its collection would end the requests early. It also keeps the
    // reference used below valid.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, "pelisca.General.state");
    // Takes the userdata off the stack as upvalue 1 of each function and leaves the library table,
    // which the pop removes, so the stack ends as it began.
    luaL_openlib(L, "General", functions, 1);
    lua_pop(L, 1);
    state.openedAt = std::chrono::steady_clock::now();
}

}
