// The builder's recorded 3D commands and 3D standby, in which commands go to a collapser instead.
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include "telemetry/capture/MetricsLoggerBase.h"
#include "telemetry/database/MyThreeDCollapserHost.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/threed/CommandArena.h"

#include "quelt3d/collapser/CommandCopies.h"
#include "quelt3d/commands/Cmd_Program3D.h"

#include <algorithm>
#include <mutex>

namespace telemetry {

using quelt3d::commands::Command3D;
using quelt3d::commands::CommandType;

// Routes recorded 3D commands either straight into the database or, during standby, into a
// collapser that is created on first need. The collapser gets its memory from the run's
// commandArena through MyThreeDCollapserHost and hands commands back to addThreeDCommand under one
// synthetic name. That call looks at inStandby again, so the flag must be cleared before the
// collapser is flushed; otherwise its output would go to a collapser instead of the store.
MyThreeDCollapserHost::MyThreeDCollapserHost(TelemetryDataBaseBuilder& owner, TelemetryDataBase& db)
    : builder(owner), database(db), syntheticCommandName(internString(db.strings, ".3d.synthetic.command"))
{
}

void MyThreeDCollapserHost::receiveCommand(Command3D* command)
{
    builder.addThreeDCommand(syntheticCommandName, command);
}

void* MyThreeDCollapserHost::allocate(std::uint64_t bytes, std::int32_t)
{
    return database.commandArena.allocate(bytes);
}

void TelemetryDataBaseBuilder::addThreeDCommand(uint32_t name, Command3D* command)
{
    // Logging comes before the routing, so a command that goes to the collapser is logged as well,
    // and one the host hands back is logged under the synthetic name.
    if (metricsLogger && command)
        metricsLogger->logThreeDCommand(nameText(name), *command, streamTime);
    if (!inStandby)
        return storeThreeDCommand(retiredCommandArena ? relocated(command) : command);
    if (!collapser)
        createCollapser();
    collapser->addCommand(command);
}

void TelemetryDataBaseBuilder::createCollapser()
{
    if (collapserPlayerVersion < 0)
        throw UnparsableTelemetryData("a 3D command arrived in 3D standby before \".qvx.playerversion\"");
    // Host and collapser stay in locals until the factory has succeeded, so a throw leaves both
    // members as they were. Moving the unique_ptr does not move the host, so the reference given
    // to the factory stays valid.
    auto host = std::make_unique<MyThreeDCollapserHost>(*this, database);
    auto created = collapserFactory(collapserPlayerVersion, *host);
    if (!created)
        throw UnparsableTelemetryData("no 3D command collapser for player version "
                                      + std::to_string(collapserPlayerVersion));
    collapserHost = std::move(host);
    collapser = std::move(created);
}

void TelemetryDataBaseBuilder::storeThreeDCommand(Command3D* command)
{
    // The stream time is unsigned and the command's time signed; the clamp keeps a huge time from
    // turning negative.
    command->time = int64_t(std::min<uint64_t>(streamTime, INT64_MAX));
    // Taken before the append, so the id equals the command's index in the store.
    // findThreeDCommandBefore relies on this when it continues from a given command.
    command->commandId = database.threeDCommands.size();
    database.threeDCommands.append() = command;
    // Keeps the text store parallel to the command store; 0 marks a text that getThreeDCommandText
    // has yet to build.
    database.threeDCommandTexts.append() = {0, 0};
    const CommandType type = command->getType();
    if (type == CommandType::Cmd_Context3D_setRenderToTexture)
        database.hasRenderToTexture = true;
    if (type == CommandType::Cmd_Program3D_upload)
        if (const auto* upload = dynamic_cast<const quelt3d::commands::Cmd_Program3D*>(command)) {
            std::unique_lock lock(database.threeDShaderLock);
            database.threeDShaders[upload->programId] = command;
        }
}

// A command begun before an exit between two pieces may lie in the retired scratch arena: until the next
// flush every stored command is copied into the run's arena.
quelt3d::commands::Command3D* TelemetryDataBaseBuilder::relocated(quelt3d::commands::Command3D* command)
{
    MyThreeDCollapserHost runMemory(*this, database);
    return quelt3d::collapser::CopyToHost(*command, runMemory);
}

// The collapsed commands come back through the host as ordinary commands once standby is over.
void TelemetryDataBaseBuilder::exitThreeDStandby()
{
    exitRequested = false;
    inStandby = false;
    database.standbyExitTime = streamTime;
    database.leftThreeDStandby = true;
    addTime(names.exitStandby, 0);
    if (collapser) {
        // Moved to a local that dies at the end of this block, so the collapser is gone before its
        // host is reset below.
        const std::unique_ptr<quelt3d::IThreeDCollapser> finishing = std::move(collapser);
        finishing->flush();
    }
    collapserHost.reset();
    database.standbyExitCommandCount = database.threeDCommands.size();
    // Retired instead of freed: while it is set, addThreeDCommand copies commands before storing
    // them.
    retiredCommandArena = std::move(ownCommandArena);
    activeCommandArena = &database.commandArena;
}

void TelemetryDataBaseBuilder::exitThreeDStandbyBetweenObjects()
{
    // Freeing the retired arena at once ends the copying, so no command still to be stored may lie
    // in it.
    exitThreeDStandby();
    retiredCommandArena.reset();
}

void TelemetryDataBaseBuilder::markThreeDStandbyExited(uint64_t exitTime)
{
    exitRequested = false;
    inStandby = false;
    database.leftThreeDStandby = true;
    database.standbyExitTime = exitTime;
    // Redirected before the scratch arena is freed, so that the active pointer does not dangle.
    activeCommandArena = &database.commandArena;
    ownCommandArena.reset();
}

uint64_t TelemetryDataBaseBuilder::reportMemory(std::ostream& out) const
{
    uint64_t total = 0;
    if (collapser) {
        total += collapser->reportMemory(&out);
        out << '\n';
    }
    if (ownCommandArena) {
        out << "Temp3dCommandMemory: " << ownCommandArena->reserved() << " bytes\n";
        total += ownCommandArena->reserved();
    }
    return total;
}

}
