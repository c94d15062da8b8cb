// The result record of assembling, validating and linking Vuld programs, and its error codes.
#pragma once

#include <cstdint>

namespace quelt3d::shaders {

// Defines the data by which a failure is reported: a result record, a progress record for
// validation, and the numeric codes. A validation throws one of the codes as an int while its
// progress record holds the instruction reached. The default code of 0 matches none of the codes
// declared here, so a fresh record carries no error.
struct VuldError {
    std::int32_t code = 0;
    std::int32_t position = 0;
    std::int32_t length = 0;
    std::uint8_t shaderType = 0;  // 0 vertex, 1 fragment, 2 linkage
};

// Follows the two program types, 0 and 1, so one byte can tell all three sources of an error
// apart.
constexpr std::uint8_t linkageShaderType = 2;

// Where a validation stands while it runs: the 1-based index of the instruction being checked, 0
// for the header.
struct ValidationRecord {
    std::int32_t instruction = 0;
};

namespace vuldErrors {
// These are plain int because the validator throws them; a handler must catch int, as a handler
// for another integer type would not match.
constexpr int internalError = 1, invalidOpcode = 2, lineTooShort = 3, missingToken = 4, unmatchedBracket = 5,
              extraToken = 6, invalidRegister = 7, unexpectedMask = 9, unexpectedSwizzle = 10,
              unexpectedIndirect = 11, unknownTextureFlag = 12, biasOutOfRange = 13;
constexpr int translationFailed = 3613;
// These codes have no entry in the message table, so VuldErrorText() returns an empty string for
// them.
constexpr int instructionSlots = 3715, arithmeticSlots = 3716, textureSlots = 3717, constantRegisters = 3718,
              temporaryRegisters = 3719, textureCoordinates = 3720, dependentReads = 3721;
// Each value must match the number beside its message in the error table; the two lists are tied
// only by these numbers.
constexpr int programTooShort = 3615, wrongMagic = 3616, badVersion = 3617, badTypeMarker = 3618,
              badProgramType = 3619, opcodeOutOfRange = 3620, opcodeNotImplemented = 3621,
              fragmentOnlyOpcode = 3622, bothConstants = 3625, bothIndirect = 3626, destinationNotZero = 3627,
              maskNotXyz = 3628, tooManyTokens = 3629, fragmentNotFragment = 3630, vertexNotVertex = 3631,
              varyingNotWritten = 3632, partialVaryingWrite = 3633, fragmentOutputPartial = 3634,
              vertexOutputPartial = 3635, unusedNotZero = 3636, samplerOutsideFragment = 3637,
              samplerNotSecond = 3638, indirectOutsideVertex = 3639, indirectNotConstant = 3640,
              indirectNotAllowed = 3641, badIndexType = 3642, directFieldsNotZero = 3643,
              varyingReadOutsideFragment = 3644, attributeReadOutsideVertex = 3645, outputRead = 3646,
              temporaryNotWritten = 3647, componentNotWritten = 3648, samplerWritten = 3649,
              varyingWrittenInFragment = 3650, attributeWritten = 3651, constantWritten = 3652,
              zeroWriteMask = 3653, reservedBits = 3654, unknownRegisterType = 3655, samplerOutOfBounds = 3656,
              varyingOutOfBounds = 3657, attributeOutOfBounds = 3658, constantOutOfBounds = 3659,
              outputOutOfBounds = 3660, temporaryOutOfBounds = 3661, cubeNotClamped = 3662,
              unknownDimension = 3664, unknownFilter = 3665, unknownMipmap = 3666, unknownWrapping = 3667,
              unknownSpecialFlag = 3668, secondSwizzled = 3689, samplerExpected = 3693,
              samplerPropertiesDiffer = 3696, outputMasked = 3701, scalarSwizzleExpected = 3703,
              outputWrittenTwice = 3744, versionsDiffer = 3757;
}

}
