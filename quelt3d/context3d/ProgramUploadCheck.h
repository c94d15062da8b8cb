// The check of a program upload: both stages validated and linked, failures recorded rather than raised.
#pragma once

#include "quelt3d/context3d/Resources.h"
#include "quelt3d/shaders/ProgramUsage.h"

#include <cstdint>

namespace quelt3d::context3d {

struct ProgramUploadCheck {
    std::int32_t code = 0;  // the first failure's code; 0 when the pair is sound
    std::int32_t instruction = 0;  // where the failing validation stood, 0 for the header
    shaders::ProgramUsage vertex{};
    shaders::ProgramUsage fragment{};
};

// Validates the fragment and the vertex program (versions up to `highestVersion`) and links them. On
// success the program's declarations are filled from the two usages; on failure the program is left
// as it was. Negative lengths count as empty programs.
ProgramUploadCheck CheckProgramUpload(Context3D::Program& program, const std::uint8_t* vertex,
                                      std::int64_t vertexLength, const std::uint8_t* fragment,
                                      std::int64_t fragmentLength, std::uint32_t highestVersion);

}
