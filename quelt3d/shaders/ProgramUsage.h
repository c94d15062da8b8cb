// The register-usage summary of one Vuld program, and the analysis and linkage checks over it.
#pragma once

#include "quelt3d/shaders/VuldError.h"

#include <cstddef>
#include <cstdint>

namespace quelt3d::shaders {

struct ProgramUsage {
    static constexpr int samplers = 8, attributes = 8, varyings = 8, constants = 128, temporaries = 8,
                         internalConstants = 4, scratchTemporaries = 4, constantRangeSlots = 8;

    struct ConstantRange {
        std::uint16_t first;
        std::uint16_t count;
    };

    std::uint8_t programType;
    std::uint32_t version;
    std::uint32_t instructionCount;
    std::uint32_t varyingCount;
    std::uint8_t samplerDeclarations[samplers][8];
    std::uint8_t attributesRead[attributes];
    std::uint8_t varyingsUsed[varyings];
    std::uint8_t constantsRead[constants];
    std::uint8_t outputWritten;
    std::uint8_t temporariesUsed[temporaries];
    std::uint8_t internalConstantsRead[internalConstants];
    std::uint8_t scratchTemporariesUsed[scratchTemporaries];
    std::uint8_t addressRegister;
    std::uint8_t indirectUsed;
    std::uint8_t trigonometryUsed;
    std::uint8_t killOrCompareUsed;
    std::uint32_t textureReads;
    std::uint32_t killCount;
    std::uint32_t constantRangeCount;
    ConstantRange constantRanges[constantRangeSlots];
};

// Fills `usage` from a program's tokens without validating them.
void AnalyzeProgram(const std::uint8_t* bytes, std::size_t length, ProgramUsage& usage);

// The linkage rules between a fragment and a vertex program; failures throw their code (int).
bool CheckLinkage(const ProgramUsage& fragment, const ProgramUsage& vertex, ValidationRecord& record);

// The program-upload check: validates both programs, analyses them into the two records, links them.
// Failures throw their code (int).
bool ValidateProgramPair(ProgramUsage& vertexUsage, ProgramUsage& fragmentUsage, const std::uint8_t* fragment,
    std::size_t fragmentLength, const std::uint8_t* vertex, std::size_t vertexLength, std::uint32_t highest,
    ValidationRecord& record);

// Analyses both programs and links them; code 0 when they link.
VuldError ValidateLinkage(const std::uint8_t* vertex, std::size_t vertexLength, const std::uint8_t* fragment,
    std::size_t fragmentLength);

}
