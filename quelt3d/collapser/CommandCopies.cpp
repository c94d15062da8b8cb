// Command copies over the command table: the class copy, then each payload replaced by a copy of its bytes.
#include "quelt3d/collapser/CommandCopies.h"

#include "quelt3d/commands/Commands.h"

#include <cstring>
#include <stdexcept>

namespace quelt3d::collapser {

using commands::Command3D;
using commands::CommandType;

namespace {

// Duplicates recorded commands together with the payload bytes they point at, so a copy can
// outlive its source. Both entry points work in two steps: a class copy that for a moment shares
// the source's payload pointers, then replacePayloads, which swaps them for bytes obtained through
// the caller's `take`. CopyToHost draws the object and its payloads from the host, with
// PayloadMemoryKind choosing the kind; CopyToHeap uses new and ignores the kind. A null payload
// stays null, and a length of zero or less counts as no bytes.
std::size_t byteCount(const std::uint8_t* bytes, std::int32_t length)
{
    return bytes && length > 0 ? std::size_t(length) : 0;
}

// Points every payload of `copy`, which still shares its source's buffers, at bytes from `take`. The shared
// pointers are all cleared first, so that a failing `take` leaves none behind. A command of no class of the
// table has no payloads.
template <class Take>
void replacePayloads(Command3D& copy, Take&& take)
{
    // One kind serves all payloads of a command, so it is looked up once, before the cases.
    [[maybe_unused]] const std::int32_t kind = PayloadMemoryKind(copy.getType());
#define QUELT3D_NO_FIELD(kind, name)
#define QUELT3D_CLEAR_PAYLOAD(name, length)                                                                     \
    const std::uint8_t* name##Source = command->name;                                                           \
    command->name = nullptr;
#define QUELT3D_TAKE_PAYLOAD(name, length) command->name = take(name##Source, command->length, kind);
#define QUELT3D_REPLACE_CASE(Call, Base, Word, Id, Method)                                                      \
    case CommandType::Cmd_##Call:                                                                               \
        if ([[maybe_unused]] auto* command = dynamic_cast<commands::Cmd_##Call*>(&copy)) {                      \
            QUELT3D_FIELDS_##Call(QUELT3D_NO_FIELD, QUELT3D_CLEAR_PAYLOAD)                                      \
            QUELT3D_FIELDS_##Call(QUELT3D_NO_FIELD, QUELT3D_TAKE_PAYLOAD)                                       \
        }                                                                                                       \
        return;
    // Each case walks the class's field list twice: the first pass saves the source pointers in
    // locals and nulls the members, the second fills the members from those locals. One merged
    // pass would leave later members still pointing into the source if an earlier `take` threw.
    switch (copy.getType()) {
        QUELT3D_COMMANDS(QUELT3D_REPLACE_CASE)
    }
#undef QUELT3D_REPLACE_CASE
#undef QUELT3D_TAKE_PAYLOAD
#undef QUELT3D_CLEAR_PAYLOAD
#undef QUELT3D_NO_FIELD
}

// Finds the concrete class from the type code so that make_unique can run its copy constructor. An
// object whose class does not match its code leaves the switch and ends in the throw, as an
// unlisted code does.
std::unique_ptr<Command3D> newCopy(const Command3D& source)
{
#define QUELT3D_NEW_CASE(Call, Base, Word, Id, Method)                                                          \
    case CommandType::Cmd_##Call:                                                                               \
        if (const auto* command = dynamic_cast<const commands::Cmd_##Call*>(&source))                           \
            return std::make_unique<commands::Cmd_##Call>(*command);                                            \
        break;
    switch (source.getType()) {
        QUELT3D_COMMANDS(QUELT3D_NEW_CASE)
    }
#undef QUELT3D_NEW_CASE
    throw std::invalid_argument("not a recorded call");
}

}

// The default also takes in program constants, whose data goes into the same kind of memory as the
// command objects.
std::int32_t PayloadMemoryKind(CommandType type)
{
    switch (type) {
    case CommandType::Cmd_CubeTexture3D_upload:
    case CommandType::Cmd_RectangleTexture3D_upload:
    case CommandType::Cmd_Texture3D_upload:
        return IThreeDCollapserHost::textureMemory;
    case CommandType::Cmd_IndexBuffer3D_upload16:
    case CommandType::Cmd_IndexBuffer3D_upload32:
        return IThreeDCollapserHost::indexMemory;
    case CommandType::Cmd_VertexBuffer3D_upload:
    case CommandType::Cmd_VertexBuffer3D_uploadDouble:
        return IThreeDCollapserHost::vertexMemory;
    case CommandType::Cmd_Program3D_upload:
        return IThreeDCollapserHost::programMemory;
    default:
        return IThreeDCollapserHost::commandMemory;
    }
}

Command3D* CopyToHost(const Command3D& source, IThreeDCollapserHost& host)
{
    // The storage is sized by the source itself through objectSize(), since the concrete class is
    // not known here.
    Command3D* copy = source.cloneInto(host.allocate(source.objectSize(), IThreeDCollapserHost::commandMemory));
    replacePayloads(*copy, [&](const std::uint8_t* bytes, std::int32_t length, std::int32_t kind) -> std::uint8_t* {
        if (!bytes)
            return nullptr;
        const std::size_t count = byteCount(bytes, length);
        auto* to = static_cast<std::uint8_t*>(host.allocate(count, kind));
        // With a zero count the host is still asked for a block, but nothing is copied into it.
        if (count)
            std::memcpy(to, bytes, count);
        return to;
    });
    return copy;
}

std::unique_ptr<Command3D> CopyToHeap(const Command3D& source)
{
    // Held by a unique_ptr from the start, so a failed allocation below destroys the half-filled
    // copy, whose remaining payload pointers are null by then.
    std::unique_ptr<Command3D> copy = newCopy(source);
    replacePayloads(*copy, [](const std::uint8_t* bytes, std::int32_t length, std::int32_t) -> std::uint8_t* {
        if (!bytes)
            return nullptr;
        const std::size_t count = byteCount(bytes, length);
        // For a non-null payload of length 0 this yields a non-null pointer, which keeps an empty
        // payload distinct from an absent one.
        auto* to = new std::uint8_t[count];
        if (count)
            std::memcpy(to, bytes, count);
        return to;
    });
    return copy;
}

}
