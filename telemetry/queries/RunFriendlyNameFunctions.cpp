// TelemetryRun's friendly-name functions: the translation of pending function names in idle time.
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/queries/TelemetryRunFunctions.h"

#include "kernel/Tessivar.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace telemetry::runlibrary {

namespace {

constexpr bool exclusive = true;

std::optional<uint32_t> takePendingName(TelemetryDataBase& database)
{
    std::unique_lock<std::shared_mutex> lock(database.friendlyNameLock);
    if (database.pendingFriendlyNames.empty())
        return std::nullopt;
    const uint32_t name = database.pendingFriendlyNames.front();
    database.pendingFriendlyNames.pop_front();
    return name;
}

}

int getNumFriendlyNamesToProcess(lua_State* L)
{
    return withRun(L, exclusive, [L](Run& run) {
        std::unique_lock<std::shared_mutex> lock(run.database->friendlyNameLock);
        lua_pushnumber(L, lua_Number(run.database->pendingFriendlyNames.size()));
        return 1;
    });
}

// The count is always translated; beyond it names are translated while the budget in
// milliseconds lasts. The count is read in the 32-bit range, as frames are, so that counting
// down cannot overflow.
int processFriendlyNames(lua_State* L)
{
    return withRun(L, exclusive, [L](Run& run) {
        int64_t count = truncatedInt32(luaL_checknumber(L, 2));
        const lua_Number budget = luaL_optnumber(L, 3, 0);
        const auto start = std::chrono::steady_clock::now();
        const std::unique_ptr<FriendlyNameTranslatorImpl> translator = FriendlyNameTranslatorImpl::create();
        for (;;) {
            if (count < 1) {
                const auto elapsed = std::chrono::steady_clock::now() - start;
                if (lua_Number(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) >= budget)
                    break;
            }
            const std::optional<uint32_t> name = takePendingName(*run.database);
            if (!name)
                break;
            run.database->getFriendlyNameId(*name, true, translator.get());
            --count;
        }
        return 0;
    });
}

}
