// Replay of the recorded commands into a replay context: none yet, every command is skipped.
#include "quelt3d/commands/Commands.h"

namespace quelt3d::commands {

#define QUELT3D_DEFINE_REPLAY(Call, Base, Word, Id, Method) \
    void Cmd_##Call::replay(ReplayContext&) {}

QUELT3D_COMMANDS(QUELT3D_DEFINE_REPLAY)

}
