// A replay up to a command: the run's command list borrowed under its lock, then replayed under the list lock alone.
#include "telemetry/threed/ReplayPass.h"

#include "quelt3d/commands/Commands.h"
#include "telemetry/database/RunList.h"
#include "telemetry/threed/ProgramEdits.h"

#include <algorithm>
#include <chrono>
#include <shared_mutex>
#include <sstream>

namespace telemetry {

namespace {

using namespace quelt3d::commands;
using CommandList = SegmentedArray<Command3D*, 16>;
using Clock = std::chrono::steady_clock;

// Longer than this a replay does not keep the run list from writers waiting for it.
constexpr auto listHoldLimit = std::chrono::milliseconds(5);

constexpr uint32_t fullClearMask = 7;  // colour, depth and stencil

// The run list held shared through a replay. Its lock keeps waiting writers ahead of readers, so a replay holding it
// would stall adding and closing runs and, behind them, every query: the lease lets it go between commands.
class ListLease {
public:
    explicit ListLease(RunList& runs) : runs_(runs), since_(Clock::now()) { runs_.lock(false); }
    ~ListLease() { release(); }
    ListLease(const ListLease&) = delete;
    ListLease& operator=(const ListLease&) = delete;

    void release()
    {
        if (held_)
            runs_.unlock(false);
        held_ = false;
    }

    // Lets writers in when the lease has been held long enough; false when the run was closed meanwhile.
    bool pause(uint32_t run)
    {
        if (Clock::now() - since_ < listHoldLimit)
            return true;
        runs_.unlock(false);
        runs_.lock(false);
        since_ = Clock::now();
        return runs_.isOpen(run);  // a closed run is freed: known by its id alone
    }

private:
    RunList& runs_;
    Clock::time_point since_;
    bool held_ = true;
};

bool isFullClear(const Command3D* command)
{
    if (command->getType() != CommandType::Cmd_Context3D_clear)
        return false;
    const auto* clear = dynamic_cast<const Cmd_Context3D_clear*>(command);
    return clear && (clear->mask & fullClearMask) == fullClearMask;
}

// The last full clear from `last` down to `first`; 0 when there is none.
uint32_t lastFullClear(const CommandList& commands, uint32_t first, uint32_t last)
{
    for (uint32_t i = last; i >= first; --i)
        if (isFullClear(commands.at(i)))
            return i;
    return 0;
}

// Clears, draws and presents that a later full clear erases, when nothing renders into a texture.
bool erasedLater(CommandType type)
{
    return type == CommandType::Cmd_Context3D_clear || type == CommandType::Cmd_Context3D_drawTriangles
           || type == CommandType::Cmd_Context3D_present;
}

void freshContext(ReplayState& state)
{
    state.context = std::make_unique<quelt3d::ReplayContext>(state.version, state.textureFormat);
    state.context->setWireFrameMode(state.wireFrame);
    state.context->setDebugMode(true);
    state.position = 1;
    state.targets.reset();
    state.errorCode = 0;
}

// Replays `replayed`; a replay error is kept as `reported`'s.
void replayKeepingErrors(ReplayState& state, Command3D& replayed, const Command3D& reported)
{
    try {
        replayed.replay(*state.context);
    } catch (int code) {
        state.errorCode = code;
        state.errorTime = uint64_t(reported.time);
        std::ostringstream text;
        text << reported;
        state.errorText = text.str();
    }
}

// The command as the replay sees it: an edited upload in place of the recorded one, and a back buffer with
// anti-aliasing in wire-frame mode. Recorded commands are never written: their texts are cached.
void replayCommand(ReplayState& state, Command3D& command, const TelemetryDataBase& database, bool edited)
{
    const CommandType type = command.getType();
    if (edited && type == CommandType::Cmd_Program3D_upload) {
        std::shared_lock lock(database.modifiedShaderLock);
        const auto& upload = static_cast<const Cmd_Program3D&>(command);
        Command3D* edit = findEditedUpload(database, upload.programId);
        replayKeepingErrors(state, edit ? *edit : command, edit ? *edit : command);
        return;
    }
    if (state.wireFrame && type == CommandType::Cmd_Context3D_configureBackBuffer) {
        if (const auto* recorded = dynamic_cast<const Cmd_Context3D_configureBackBuffer*>(&command)) {
            Cmd_Context3D_configureBackBuffer antiAliased(*recorded);
            antiAliased.antiAlias = 4;
            replayKeepingErrors(state, antiAliased, command);
            return;
        }
    }
    replayKeepingErrors(state, command, command);
}

// The share of the way from `start` to `target`, counting the command just replayed.
float progressOf(uint32_t position, uint32_t start, uint32_t target)
{
    return target == start ? 1.0f : float(std::min(1.0, double(position - start) / double(target - start)));
}

}

std::unique_ptr<quelt3d::ReplayCanvas> replayUpTo(ReplayState& state, uint32_t target, const ReplayControl& control)
{
    ListLease lease(control.runs);
    Run* run = control.runs.getRun(control.run, false);
    if (!run)
        return nullptr;
    control.progress = 0;
    const TelemetryDataBase& database = *run->database;
    if (target >= database.threeDCommands.size()) {
        run->unlock(false);
        return nullptr;
    }
    const CommandList commands = database.threeDCommands.borrow();
    const bool rendersToTexture = database.hasRenderToTexture;
    const bool edited = hasEditedPrograms(database);
    run->unlock(false);

    if (state.context && state.position > target + 1)
        state.context.reset();
    if (!state.context)
        freshContext(state);
    const uint32_t start = state.position;
    const uint32_t fullClear = !rendersToTexture && target > start ? lastFullClear(commands, start + 1, target) : 0;
    while (state.position <= target && !control.cancel) {
        if (control.hook)
            control.hook(control.run, state.position);
        if (!lease.pause(control.run))
            return nullptr;
        Command3D& command = *commands.at(state.position);
        const CommandType type = command.getType();
        state.targets.setLastWasPresent(type == CommandType::Cmd_Context3D_present);
        if (state.position >= fullClear || !erasedLater(type)) {
            state.targets.note(command);
            replayCommand(state, command, database, edited);
        }
        ++state.position;
        control.progress = progressOf(state.position, start, target);
    }
    lease.release();  // reading the picture back can take longer than any command, and needs nothing of the run
    if (control.cancel || !state.targets.hasPicture())
        return nullptr;
    const ReplayTargets::Entry& entry = state.targets.current();
    return state.context->blitToCanvas(entry.width, entry.height, state.targets.currentTarget() != 0);
}

}
