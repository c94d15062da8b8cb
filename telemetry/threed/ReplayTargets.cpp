// Render-target bookkeeping of a replay, command by command.
#include "telemetry/threed/ReplayTargets.h"

#include "quelt3d/commands/Commands.h"

namespace telemetry {

using namespace quelt3d::commands;

namespace {

// Tracks which target a replay is rendering into and whether that target holds a picture. The
// replay notes each command it carries out, and the queries below read the resulting state once it
// stops. Entry 0 is the back buffer; textures are kept under their ids. The checked cast gives
// null for a command of another class, which is then passed over.
template <class Call>
const Call* as(const Command3D& command)
{
    return dynamic_cast<const Call*>(&command);
}

}

void ReplayTargets::reset()
{
    entries_.clear();
    entries_[0] = Entry{};
    currentTarget_ = 0;
    surface_ = 0;
    lastWasPresent_ = false;
    backBufferShown_ = false;
}

void ReplayTargets::note(const Command3D& command)
{
    switch (command.getType()) {
    case CommandType::Cmd_Context3D_clear:
        // Only a clear marks content; a draw alone does not.
        entry(currentTarget_).hasContent = true;
        break;
    case CommandType::Cmd_Context3D_configureBackBuffer:
        if (const auto* configure = as<Cmd_Context3D_configureBackBuffer>(command)) {
            Entry& back = entry(0);
            back.width = configure->width;
            back.height = configure->height;
            back.hasContent = false;
        }
        break;
    case CommandType::Cmd_Context3D_createCubeTexture:
        // Cube faces are square, so the size serves as width and height.
        if (const auto* create = as<Cmd_Context3D_createCubeTexture>(command))
            entry(create->resultId) = {create->size, create->size, true, false};
        break;
    case CommandType::Cmd_Context3D_createTexture:
        if (const auto* create = as<Cmd_Context3D_createTexture>(command))
            entry(create->resultId) = {create->width, create->height, false, false};
        break;
    case CommandType::Cmd_Context3D_createRectangleTexture:
        if (const auto* create = as<Cmd_Context3D_createRectangleTexture>(command))
            entry(create->resultId) = {create->width, create->height, false, false};
        break;
    case CommandType::Cmd_Context3D_present:
        currentTarget_ = 0;
        surface_ = 0;
        // Must be read before the loop below wipes the flags.
        backBufferShown_ = entry(0).hasContent;
        for (auto& [texture, target] : entries_)
            target.hasContent = false;
        break;
    case CommandType::Cmd_Context3D_setRenderToTexture:
        if (const auto* target = as<Cmd_Context3D_setRenderToTexture>(command)) {
            currentTarget_ = target->texture;
            surface_ = target->surfaceSelector;
        }
        break;
    default:
        break;
    }
}

const ReplayTargets::Entry& ReplayTargets::current()
{
    return entry(currentTarget_);
}

bool ReplayTargets::hasPicture()
{
    // A present wipes every content flag, so the picture just shown counts only until the next
    // command: clear, present has one; clear, present, draw has none.
    return current().hasContent || (lastWasPresent_ && backBufferShown_);
}

int32_t ReplayTargets::resultTarget() const
{
    // The cast keeps the low 32 bits of the texture id.
    return lastWasPresent_ ? -1 : int32_t(uint32_t(currentTarget_));
}

int32_t ReplayTargets::resultSurface()
{
    return current().cube ? int32_t(surface_) : -1;
}

}
