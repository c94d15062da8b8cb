// Program upload checks in deferred mode.
#include "quelt3d/context3d/ProgramUploadCheck.h"

#include "quelt3d/shaders/ProgramDeclarations.h"

namespace quelt3d::context3d {

namespace {

// Validates two programs as a pair and turns the int codes thrown by the validator into a returned
// record. A null pointer or a length of zero or less is passed on as length 0. Declarations are
// filled only after validation returns normally.
std::size_t lengthOf(const std::uint8_t* bytes, std::int64_t length)
{
    return bytes && length > 0 ? std::size_t(length) : 0;
}

}

ProgramUploadCheck CheckProgramUpload(Context3D::Program& program, const std::uint8_t* vertex,
                                      std::int64_t vertexLength, const std::uint8_t* fragment,
                                      std::int64_t fragmentLength, std::uint32_t highestVersion)
{
    ProgramUploadCheck check;
    // Declared outside the try block so that the position reached is still readable in the
    // handler.
    shaders::ValidationRecord record;
    try {
        shaders::ValidateProgramPair(check.vertex, check.fragment, fragment, lengthOf(fragment, fragmentLength),
                                     vertex, lengthOf(vertex, vertexLength), highestVersion, record);
    } catch (int code) {
        check.code = code;
        check.instruction = record.instruction;
        return check;
    }
    shaders::FillProgramDeclarations(program, check.vertex, check.fragment);
    return check;
}

}
