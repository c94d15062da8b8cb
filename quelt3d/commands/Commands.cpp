// Lifetime, copies and data sizes of the command classes, from the command table.
#include "quelt3d/commands/Commands.h"

#include <new>

namespace quelt3d::commands {

// Expands the command table once more to define the destructor, getDataSize and cloneInto of the
// command classes. Each expansion walks the call's field list with two macros, one for plain
// fields and one for payloads; plain fields contribute nothing here.
#define QUELT3D_NO_FIELD(kind, name)
#define QUELT3D_RELEASE_PAYLOAD(name, length) delete[] name;
// The leading plus chains onto the 0 in getDataSize: payloads of 20 and 12 bytes give 0 +20 +12 =
// 32, no payloads give 0.
#define QUELT3D_ADD_LENGTH(name, length) +length

#define QUELT3D_DEFINE_COMMAND(Call, Base, Word, Id, Method)                                                    \
    Cmd_##Call::~Cmd_##Call() { QUELT3D_FIELDS_##Call(QUELT3D_NO_FIELD, QUELT3D_RELEASE_PAYLOAD) }              \
    std::int32_t Cmd_##Call::getDataSize() const                                                                \
    {                                                                                                           \
        return 0 QUELT3D_FIELDS_##Call(QUELT3D_NO_FIELD, QUELT3D_ADD_LENGTH);                                   \
    }                                                                                                           \
    Command3D* Cmd_##Call::cloneInto(void* memory) const { return new (memory) Cmd_##Call(*this); }

QUELT3D_COMMANDS(QUELT3D_DEFINE_COMMAND)

}
