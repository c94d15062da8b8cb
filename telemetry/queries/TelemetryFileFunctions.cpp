// Opening files as runs by their ending, and the metadata block appended to a saved telemetry file.
#include "telemetry/queries/TelemetryFileFunctions.h"

#include "telemetry/capture/SimpleValueMap.h"
#include "telemetry/capture/TelemetryFileLoader.h"
#include "telemetry/capture/TelemetryFileMetaData.h"
#include "telemetry/capture/browser/BrowserFileDump.h"
#include "telemetry/capture/browser/BrowserFileOpen.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptPumpHandlers.h"
#include "telemetry/queries/ScriptValues.h"

#include "platform/unicode/Utf16.h"

#include "kernel/Tessivar.h"

#include <algorithm>
#include <string>
#include <vector>

namespace telemetry {

namespace {

// The runs the file gives; `unreadEnd` says why the end of a trace was not loaded, when it was not.
std::vector<int32_t> openRuns(const std::string& path, SimpleValueMap& metadata, std::string& unreadEnd,
                              ScriptFileLoadHost& host)
{
    // The path is widened once for all the openers, while the kind is decided from the UTF-8 path
    // as the script gave it.
    const std::u16string widePath = platform::utf8ToUtf16(path);
    std::vector<int32_t> runs;
    switch (browserFileKind(path)) {
    case BrowserFileKind::rdpCapture:
        openRdpFile(widePath, runs, host);
        break;
    case BrowserFileKind::traceFile:
        unreadEnd = openTraceFile(widePath, runs, host);
        break;
    case BrowserFileKind::none:
        // The metadata map is handed over only here, so it stays empty for the browser kinds and
        // the script gets nil for it. A telemetry file gives exactly one run.
        runs.push_back(loadTelemetryFile(widePath, metadata, host));
        break;
    }
    return runs;
}

// Leaves one table on the stack, with the ids under keys from 1 in the order of the vector: runs 4
// and 5 become [1] = 4, [2] = 5. No runs give an empty table, not nil.
void pushRunIds(lua_State* L, const std::vector<int32_t>& runs)
{
    // The size is only a hint for the allocation, clamped because lua_createtable takes an int.
    lua_createtable(L, int(std::min<size_t>(runs.size(), INT32_MAX)), 0);
    int key = 0;
    for (const int32_t run : runs) {
        lua_pushnumber(L, lua_Number(run));
        lua_rawseti(L, -2, ++key);
    }
}

void pushTextOrNil(lua_State* L, const std::string& text)
{
    if (text.empty())
        lua_pushnil(L);
    else
        lua_pushlstring(L, text.data(), text.size());
}

void pushMetadata(lua_State* L, const SimpleValueMap& metadata)
{
    if (metadata.empty()) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, 0, int(std::min<size_t>(metadata.entries().size(), INT32_MAX)));
    for (const auto& [name, value] : metadata.entries()) {
        lua_pushlstring(L, name.data(), name.size());
        pushEventValue(L, value);
        // Takes the name at -2 and the value at -1 off the stack, so the table is on top again for
        // the next entry. This needs pushEventValue to push exactly one value.
        lua_rawset(L, -3);
    }
}

}

int openTelemetryFile(lua_State* L)
{
    size_t length = 0;
    // The argument is checked before the map, the string and the host are built, so an error
    // raised for a bad argument has no C++ objects to unwind here.
    const char* path = luaL_checklstring(L, 1, &length);
    refuseNestedLock(L);
    SimpleValueMap metadata;
    std::string unreadEnd;
    ScriptFileLoadHost host;
    const std::vector<int32_t> runs = openRuns(std::string(path, length), metadata, unreadEnd, host);
    // The push order is the result order: ids, metadata, why the end of a trace is unread, and
    // last the host's reason for not opening. The two texts turn into nil when empty.
    pushRunIds(L, runs);
    pushMetadata(L, metadata);
    pushTextOrNil(L, unreadEnd);
    pushTextOrNil(L, host.notOpenedReason());
    return 4;
}

int addMetaData(lua_State* L)
{
    size_t length = 0;
    const char* path = luaL_checklstring(L, 1, &length);
    const uint64_t dataLength = checkUInt64Arg(L, 2);
    const SimpleValueMap values = checkSimpleValueMap(L, 3);
    appendFileMetaData(std::string(path, length), dataLength, values);
    return 0;
}

}
