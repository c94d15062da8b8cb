// TelemetryRun's commands to a live source and the saving of a run's file.
#include "telemetry/database/Run.h"
#include "telemetry/queries/CaptureLossTable.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/queries/TelemetryRunFunctions.h"

#include "kernel/Tessivar.h"

#include "platform/consolelog/ConsoleLog.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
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

// Why a save was refused or failed, for the user: the system's reason, or what became of the run's file.
std::string failureReason(const std::exception& failure)
{
    if (const auto* changed = dynamic_cast<const RunFileChanged*>(&failure))
        return "the file this session was opened from, \"" + changed->file().string()
            + "\", has been changed since, so the session's data can no longer be read from it";
    if (const auto* system = dynamic_cast<const std::filesystem::filesystem_error*>(&failure))
        return system->code().message();
    return failure.what();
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

// saveTelemetryFile(run, path[, records]): a save gives whether it saved and the length of the run's stream in the
// file, which its metadata block follows; a runtime session's records (a table as addMetaData takes) are written in
// that block with those the file holds. One refused or failed gives the reason too ("No space left on device"), and
// the whole failure, with the step and the paths, goes to the console log.
int saveTelemetryFile(lua_State* L)
{
    return withRun(L, exclusive, [L](Run& run) {
        const std::string_view path = checkText(L, 2);
        const std::optional<SimpleValueMap> records
            = lua_isnoneornil(L, 3) ? std::nullopt : std::optional(checkSimpleValueMap(L, 3));
        try {
            const std::optional<uint64_t> length
                = run.save(std::filesystem::path(path), records ? &*records : nullptr);
            lua_pushboolean(L, length.has_value());
            pushUInt64(L, length.value_or(0));
            return 2;
        } catch (const std::exception& failure) {
            platform::WriteConsoleLogLine(failure.what());
            lua_pushboolean(L, false);
            pushUInt64(L, 0);
            lua_pushstring(L, failureReason(failure).c_str());
            return 3;
        }
    });
}

// isFileAt(run, path): whether the path leads to the file the run was opened from or last saved to, as the run left
// it or with its bytes, by the last answer, at once: a check of the file begins on a thread of its own when the answer
// is a second old, and a changed answer is told as the event "savedFileAnswer". The second result is when the check
// that gave the answer began, in seconds of the monotonic clock (nil when only opening or saving the file gave it).
int isFileAt(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const platform::SavedFileCheck::Answer answer = run.fileCheck().last(std::filesystem::path(checkText(L, 2)));
        lua_pushboolean(L, answer.isThere);
        if (answer.since)
            lua_pushnumber(L, std::chrono::duration<double>(answer.since->time_since_epoch()).count());
        else
            lua_pushnil(L);
        return 2;
    });
}

// checkFileAt(run, path): the same, checked now on the calling thread; for the commands that act on the file.
int checkFileAt(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        lua_pushboolean(L, run.fileCheck().now(std::filesystem::path(checkText(L, 2))));
        return 1;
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
