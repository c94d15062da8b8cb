// Program lookup and shader edits over the database's program map and edited-program map.
#include "telemetry/threed/ProgramEdits.h"

#include "quelt3d/commands/Commands.h"
#include "quelt3d/shaders/Assembler.h"
#include "quelt3d/shaders/Disassembler.h"
#include "quelt3d/shaders/ProgramUsage.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <mutex>
#include <shared_mutex>

namespace telemetry {

namespace {

using namespace quelt3d::commands;
using quelt3d::shaders::VuldError;

// Null when the command is of another class, so callers test the type and get the typed pointer in
// one step.
template <class Call>
const Call* as(const Command3D* command)
{
    return dynamic_cast<const Call*>(command);
}

// The program set by the nearest setProgram before `index`; 0 when there is none.
uint64_t programBefore(const TelemetryDataBase& database, uint32_t index)
{
    // The decrement happens after the comparison, so index 5 visits 4, 3, 2 and 1; slot 0 is never
    // read, and an index of 0 or 1 visits nothing.
    for (uint32_t i = index; i-- > 1;)
        if (const auto* set = as<Cmd_Context3D_setProgram>(database.threeDCommands.at(i)))
            return set->program;
    return 0;
}

// Null both when the map has no entry for the program and when its entry is not an upload command.
const Cmd_Program3D_upload* recordedUpload(const TelemetryDataBase& database, uint64_t program)
{
    std::unique_lock lock(database.threeDShaderLock);
    const auto found = database.threeDShaders.find(program);
    return found == database.threeDShaders.end() ? nullptr : as<Cmd_Program3D_upload>(found->second);
}

// Takes no lock itself: modifiedShaderLock must be held, at least shared, for the lookup and for
// as long as the returned pointer is used.
const ModifiedShader* findEdit(const TelemetryDataBase& database, uint64_t program)
{
    const auto found = database.modifiedShaders.find(program);
    return found == database.modifiedShaders.end() ? nullptr : found->second.get();
}

// Deleter that uploadShaderForCommand gives to the map's pointer. It is compiled here, where
// Cmd_Program3D_upload is a complete type, as deleting the edit's unique_ptr member requires.
void destroyEdit(ModifiedShader* edit)
{
    delete edit;
}

std::string disassembly(const std::uint8_t* bytes, std::int32_t length, bool rgba)
{
    // A negative length is passed as 0. The unique_ptr frees the returned array once the text has
    // been copied into the string.
    const std::unique_ptr<char[]> text(quelt3d::shaders::Disassemble(bytes, length > 0 ? length : 0, rgba));
    return text.get();
}

struct Assembled {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t length = 0;
};

VuldError assemble(const char* text, std::uint8_t programType, Assembled& program)
{
    std::uint8_t* bytes = nullptr;
    const VuldError error = quelt3d::shaders::Assemble(text, programType, bytes, program.length);
    // Takes ownership before the error is looked at, so a buffer handed back along with an error
    // is freed too.
    program.bytes.reset(bytes);
    return error;
}

// Both programs assembled and linked; the first error found otherwise.
VuldError assemblePair(const char* vertexText, const char* fragmentText, Assembled& vertex, Assembled& fragment)
{
    // Program type 0 is the vertex program and 1 the fragment program. Each step runs only if the
    // one before gave code 0, so linkage is checked only on two assembled programs.
    VuldError error = assemble(vertexText, 0, vertex);
    if (error.code == 0)
        error = assemble(fragmentText, 1, fragment);
    if (error.code == 0)
        error = quelt3d::shaders::ValidateLinkage(vertex.bytes.get(), vertex.length, fragment.bytes.get(),
                                                  fragment.length);
    return error;
}

// The edit keeps the recorded upload's ids and time, so it can stand in for it. Both buffers are
// released into the new upload, which leaves `vertex` and `fragment` without bytes; call this once
// per assembled pair.
std::unique_ptr<Cmd_Program3D_upload> editedUpload(const Cmd_Program3D_upload& recorded, Assembled& vertex,
                                                   Assembled& fragment)
{
    auto upload = std::make_unique<Cmd_Program3D_upload>();
    upload->programId = recorded.programId;
    upload->commandId = recorded.commandId;
    upload->time = recorded.time;
    upload->vertexProgramAssign(vertex.bytes.release(), std::int32_t(vertex.length));
    upload->fragmentProgramAssign(fragment.bytes.release(), std::int32_t(fragment.length));
    return upload;
}

}

std::optional<ProgramOfCommand> programOfCommand(const TelemetryDataBase& database, uint32_t index)
{
    // Index 0 is refused like one past the end, since commands are numbered from 1.
    if (index == 0 || index >= database.threeDCommands.size())
        return std::nullopt;
    const Command3D* command = database.threeDCommands.at(index);
    if (const auto* upload = as<Cmd_Program3D_upload>(command))
        return ProgramOfCommand{upload, int32_t(CommandType::Cmd_Program3D_upload)};
    uint64_t program = 0;
    CommandType kind;
    if (const auto* set = as<Cmd_Context3D_setProgram>(command)) {
        program = set->program;
        kind = CommandType::Cmd_Context3D_setProgram;
    } else if (as<Cmd_Context3D_drawTriangles>(command)) {
        program = programBefore(database, index);
        kind = CommandType::Cmd_Context3D_drawTriangles;
    } else {
        return std::nullopt;
    }
    // Program 0 counts as no program, whether a setProgram set it or a draw had no setProgram
    // before it.
    const Cmd_Program3D_upload* upload = program == 0 ? nullptr : recordedUpload(database, program);
    if (!upload)
        return std::nullopt;
    return ProgramOfCommand{upload, int32_t(kind)};
}

std::optional<ProgramAndEdit> programAndEditOfCommand(const TelemetryDataBase& database, uint32_t index)
{
    // The lookup may take threeDShaderLock and has released it before modifiedShaderLock is taken,
    // so the two are not held together. The other functions here keep the same order.
    const std::optional<ProgramOfCommand> found = programOfCommand(database, index);
    if (!found)
        return std::nullopt;
    std::shared_lock lock(database.modifiedShaderLock);
    const ModifiedShader* edit = findEdit(database, found->upload->programId);
    // Moving the lock into the result keeps `edit` valid, as replacing or erasing an edit needs
    // the lock exclusively. A thread still holding this result must not upload or revert a shader,
    // or it would wait for itself.
    return ProgramAndEdit{*found, edit, std::move(lock)};
}

std::optional<ShaderRecord> getShaderForCommand(const TelemetryDataBase& database, uint32_t index, bool vertexRgba,
                                                bool fragmentRgba)
{
    const std::optional<ProgramOfCommand> found = programOfCommand(database, index);
    if (!found)
        return std::nullopt;
    const Cmd_Program3D_upload& upload = *found->upload;
    ShaderRecord record;
    record.program = upload.programId;
    record.kind = found->kind;
    {
        // The lock covers just the copying of the edit's texts. Disassembly happens after this
        // block, as it reads only the recorded upload. An edit's texts come back as submitted,
        // whatever the rgba flags say.
        std::shared_lock lock(database.modifiedShaderLock);
        if (const ModifiedShader* edit = findEdit(database, upload.programId)) {
            record.vertexText = edit->vertexText;
            record.fragmentText = edit->fragmentText;
            record.modified = true;
            return record;
        }
    }
    record.vertexText = disassembly(upload.vertexProgram, upload.vertexProgramLength, vertexRgba);
    record.fragmentText = disassembly(upload.fragmentProgram, upload.fragmentProgramLength, fragmentRgba);
    return record;
}

bool isShaderForCommandModified(const TelemetryDataBase& database, uint32_t index)
{
    const std::optional<ProgramOfCommand> found = programOfCommand(database, index);
    if (!found)
        return false;
    std::shared_lock lock(database.modifiedShaderLock);
    return findEdit(database, found->upload->programId) != nullptr;
}

VuldError uploadShaderForCommand(TelemetryDataBase& database, uint32_t index, const char* vertexText,
                                 const char* fragmentText)
{
    const std::optional<ProgramOfCommand> found = programOfCommand(database, index);
    Assembled vertex, fragment;
    // The texts are assembled even when the command leads to no program; nothing is stored then,
    // but the caller still gets the result of the assembly.
    const VuldError error = assemblePair(vertexText, fragmentText, vertex, fragment);
    if (error.code != 0 || !found)
        return error;
    // The edit is completed before the lock is taken, so readers are shut out only for the swap
    // and never see a half-built edit.
    auto edit = std::make_unique<ModifiedShader>();
    edit->vertexText = vertexText;
    edit->fragmentText = fragmentText;
    edit->upload = editedUpload(*found->upload, vertex, fragment);
    std::unique_lock lock(database.modifiedShaderLock);
    // Creates the entry or lets go of the earlier edit in it. The flag below is set under the same
    // lock, so it agrees with the map for whoever reads it under that lock.
    database.modifiedShaders[found->upload->programId].reset(edit.release(), destroyEdit);
    database.hasModifiedShaders = true;
    return error;
}

void revertShaderForCommand(TelemetryDataBase& database, uint32_t index)
{
    // Skips the command lookup when there is nothing to revert. The shared lock taken inside is
    // released on return, which the exclusive lock below depends on.
    if (!hasEditedPrograms(database))
        return;
    const std::optional<ProgramOfCommand> found = programOfCommand(database, index);
    if (!found)
        return;
    std::unique_lock lock(database.modifiedShaderLock);
    // Erasing an id without an entry does nothing, so reverting an unedited program, or one
    // another thread has just reverted, is harmless.
    database.modifiedShaders.erase(found->upload->programId);
    if (database.modifiedShaders.empty())
        database.hasModifiedShaders = false;
}

bool hasEditedPrograms(const TelemetryDataBase& database)
{
    std::shared_lock lock(database.modifiedShaderLock);
    return database.hasModifiedShaders;
}

Command3D* findEditedUpload(const TelemetryDataBase& database, uint64_t program)
{
    // Does not lock, because the caller already holds modifiedShaderLock and a std::shared_mutex
    // must not be locked again by the same thread.
    const ModifiedShader* edit = findEdit(database, program);
    return edit ? edit->upload.get() : nullptr;
}

}
