// Recorded 3D commands made directly in a command arena, with their classes' plain defaults.
#pragma once

#include "telemetry/threed/CommandArena.h"

#include <new>

namespace telemetry {

// A command of the class (one of the 45 command classes) constructed in memory taken from the arena: every field
// zero, contextId 0, srccompressedformat -1. The arena owns it; like every command placed there it is never
// destroyed, its memory going with the arena's.
template <class Command>
Command* createInArena(CommandArena& arena)
{
    return new (arena.allocate(sizeof(Command))) Command();
}

}
