// TelemetryRun's commands to a live source and the saving of a run's file.
#include "telemetry/queries/CaptureLossTable.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/queries/TelemetryRunFunctions.h"

#include "kernel/Tessivar.h"

#include "platform/consolelog/ConsoleLog.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace telemetry::runlibrary {

namespace {

constexpr bool shared = false;
constexpr bool exclusive = true;

std::string_view checkText(lua_State* L, int argument)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, argument, &length);
    return std::string_view(text, length);
}

}

// The source is called with no lock held: its commands wait on the connection reader's queue.
int sendTargetCommand(lua_State* L)
{
    std::shared_ptr<ITelemetryInputStream> source;
    {
        ScriptRunGuard guard(L, shared);
        if (!guard.run())
            return pushNoRun(L);
        source = guard.run()->inputStream();
    }
    if (!source)
        return 0;
    const std::string_view command = checkText(L, 2);
    std::optional<std::string_view> argument;
    if (!lua_isnoneornil(L, 3))
        argument = checkText(L, 3);
    source->sendCommand(command, argument);
    return 0;
}

// A save gives whether it saved and the length of the run's stream in the file (Run::savedLength: 0 for all of it),
// which its metadata then follows; one the file system refuses gives the system's reason too ("No space left on
// device"), and the whole failure, with the step and the paths, goes to the console log.
int saveTelemetryFile(lua_State* L)
{
    return withRun(L, exclusive, [L](Run& run) {
        const std::string_view path = checkText(L, 2);
        try {
            lua_pushboolean(L, run.save(std::filesystem::path(path)));
            pushUInt64(L, run.savedLength());
            return 2;
        } catch (const std::filesystem::filesystem_error& failure) {
            platform::WriteConsoleLogLine(failure.what());
            lua_pushboolean(L, false);
            pushUInt64(L, run.savedLength());
            lua_pushstring(L, failure.code().message().c_str());
            return 3;
        }
    });
}

// Whether the run's capture file lacks part of the run, which then cannot be saved; and the bytes the file holds (a
// failed write may have left a part of its bytes).
int isCaptureCut(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        std::error_code error;
        const std::uintmax_t size = run.path().empty() ? 0 : std::filesystem::file_size(run.path(), error);
        lua_pushboolean(L, run.captureCut());
        pushUInt64(L, error ? 0 : size);
        return 2;
    });
}

// What the run's file lacks of what its runtime sent (Run::captureLoss): a table, or nil.
int captureLoss(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        pushCaptureLoss(L, run.captureLoss());
        return 1;
    });
}

// Only a browser run reads its argument; the sampler switch reaches a live browser only.
int enableWebkitSampler(lua_State* L)
{
    return withRun(L, exclusive, [L](Run& run) {
        if (!run.database->runKind.isBrowserRun)
            return 0;
        const bool on = checkBooleanArg(L, 2);
        if (const std::shared_ptr<ITelemetryInputStream>& source = run.inputStream())
            source->enableSampler(on);
        return 0;
    });
}

// The file the run was opened from, last saved to or captures into; nil without a run or a file.
int filePath(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        if (run.path().empty())
            return pushNoRun(L);
        lua_pushstring(L, run.path().c_str());
        return 1;
    });
}

}
