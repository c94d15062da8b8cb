// The 45 recorded 3D calls as command classes, declared from the command table.
#pragma once

#include "quelt3d/commands/CommandTable.h"
#include "quelt3d/commands/ReceiverBases.h"

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace quelt3d::commands {

// Turns the command table into class declarations, one final class per recorded call. The table
// names a kind for each plain field; token pasting maps that kind to a C++ type and an
// initializer, while a payload becomes a pointer, a byte count and an Assign function that sets
// both. The classes derive from the receiver bases, which hold the id of the object concerned, and
// override the virtual functions of Command3D. Commands.cpp expands the same table to define the
// destructor, getDataSize and cloneInto, so a field added to the table reaches both places.
#define QUELT3D_FIELD_TYPE_i32 std::int32_t
#define QUELT3D_FIELD_TYPE_u32 std::uint32_t
#define QUELT3D_FIELD_TYPE_u64 std::uint64_t
#define QUELT3D_FIELD_TYPE_f32 float
#define QUELT3D_FIELD_TYPE_boolean bool
// Stored like i32, but kept as a kind of its own because its initial value differs.
#define QUELT3D_FIELD_TYPE_sourceFormat std::int32_t
#define QUELT3D_FIELD_INIT_i32 {}
#define QUELT3D_FIELD_INIT_u32 {}
#define QUELT3D_FIELD_INIT_u64 {}
#define QUELT3D_FIELD_INIT_f32 {}
#define QUELT3D_FIELD_INIT_boolean {}
// Starts at -1 so that a format that was never set can be told from a recorded 0.
#define QUELT3D_FIELD_INIT_sourceFormat {-1}

// A new field kind needs both a FIELD_TYPE and a FIELD_INIT macro under its name. For example, an
// i32 field called width expands to std::int32_t width {}; and a kind lacking either macro fails
// to compile.
#define QUELT3D_DECLARE_FIELD(kind, name) QUELT3D_FIELD_TYPE_##kind name QUELT3D_FIELD_INIT_##kind;
// A buffer is set together with its byte count.
#define QUELT3D_DECLARE_PAYLOAD(name, length)                                                                   \
    std::uint8_t* name = nullptr;                                                                               \
    std::int32_t length = 0;                                                                                    \
    void name##Assign(std::uint8_t* bytes, std::int32_t byteCount)                                              \
    {                                                                                                           \
        name = bytes;                                                                                           \
        length = byteCount;                                                                                     \
    }

// Every field starts at zero (srccompressedformat at -1). Copies share the buffers of their source;
// the destructor releases them, so commands placed in an arena are never destroyed.
#define QUELT3D_DECLARE_COMMAND(Call, Base, Word, Id, Method)                                                   \
    class Cmd_##Call final : public Base {                                                                      \
    public:                                                                                                     \
        static constexpr CommandType type = CommandType::Cmd_##Call;                                            \
        Cmd_##Call() = default;                                                                                 \
        Cmd_##Call(const Cmd_##Call&) = default;                                                                \
        Cmd_##Call& operator=(const Cmd_##Call&) = default;                                                     \
        ~Cmd_##Call() override;                                                                                 \
        void replay(ReplayContext& context) override;                                                           \
        CommandType getType() const override { return type; }                                                   \
        void dump(std::ostream& out, bool detailed) const override;                                             \
        std::int32_t getDataSize() const override;                                                              \
        Command3D* cloneInto(void* memory) const override;                                                      \
        std::size_t objectSize() const override { return sizeof(Cmd_##Call); }                                  \
        QUELT3D_FIELDS_##Call(QUELT3D_DECLARE_FIELD, QUELT3D_DECLARE_PAYLOAD)                                   \
    };

// The declaring macros must still be defined at this point, since the table is expanded here; they
// are undefined right after, whereas the type and initializer macros stay visible to files that
// include this header.
QUELT3D_COMMANDS(QUELT3D_DECLARE_COMMAND)

#undef QUELT3D_DECLARE_COMMAND
#undef QUELT3D_DECLARE_PAYLOAD
#undef QUELT3D_DECLARE_FIELD

// Writes the call's short text form.
std::ostream& operator<<(std::ostream& out, const Command3D& command);

}
