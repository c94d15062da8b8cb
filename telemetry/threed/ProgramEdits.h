// The program behind a recorded command, and the user's edits of it, which replays use in place of its uploads.
#pragma once

#include "quelt3d/shaders/VuldError.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

namespace quelt3d::commands {
class Command3D;
class Cmd_Program3D_upload;
}

namespace telemetry {

class TelemetryDataBase;

// An edit of one program: the texts as submitted and the upload assembled from them.
class ModifiedShader {
public:
    std::string vertexText;
    std::string fragmentText;
    std::unique_ptr<quelt3d::commands::Cmd_Program3D_upload> upload;
};

// The recorded upload a command leads to, and the type of that command: 33 the upload itself, 16 a setProgram,
// 10 a draw (through the nearest setProgram before it).
struct ProgramOfCommand {
    const quelt3d::commands::Cmd_Program3D_upload* upload = nullptr;
    int32_t kind = 0;
};

// The recorded upload a command leads to with its program's edit, read under the edited-program lock, which it
// holds (shared) until it is destroyed.
struct ProgramAndEdit {
    ProgramOfCommand program;
    const ModifiedShader* edit = nullptr;  // null when the program is not edited
    std::shared_lock<std::shared_mutex> lock;
};

struct ShaderRecord {
    std::string vertexText;  // as submitted when edited, else the disassembly
    std::string fragmentText;
    bool modified = false;
    uint64_t program = 0;
    int32_t kind = 0;
};

// Each takes the database under the run's lock, shared; none reports anything for a command without a program.
std::optional<ProgramOfCommand> programOfCommand(const TelemetryDataBase& database, uint32_t index);
std::optional<ProgramAndEdit> programAndEditOfCommand(const TelemetryDataBase& database, uint32_t index);
// `vertexRgba` and `fragmentRgba` name a disassembly's components r g b a instead of x y z w.
std::optional<ShaderRecord> getShaderForCommand(const TelemetryDataBase& database, uint32_t index, bool vertexRgba,
                                                bool fragmentRgba);
bool isShaderForCommandModified(const TelemetryDataBase& database, uint32_t index);
// Assembles and links both texts and stores them as the edit of the command's program, replacing an earlier one;
// code 0 when stored. An error stores nothing and leaves an earlier edit be.
quelt3d::shaders::VuldError uploadShaderForCommand(TelemetryDataBase& database, uint32_t index,
                                                   const char* vertexText, const char* fragmentText);
void revertShaderForCommand(TelemetryDataBase& database, uint32_t index);

// Whether any edit is stored, read under the database's modifiedShaderLock.
bool hasEditedPrograms(const TelemetryDataBase& database);
// The edited upload of the program, or null. The caller holds modifiedShaderLock, at least shared, as long as it uses
// what this finds.
quelt3d::commands::Command3D* findEditedUpload(const TelemetryDataBase& database, uint64_t program);

}
