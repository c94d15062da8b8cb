// The interned names the 3D call targets compare with: one per call and one per member.
#pragma once

#include "quelt3d/commands/CommandTable.h"
#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

#include <cstdint>

// Every member name of the recorded 3D calls; names differ by case ("antialias", "antiAlias").
#define THREED_MEMBER_NAMES(N)                                                                                  \
    N(actionOnBothPass) N(actionOnDepthFail) N(actionOnDepthPassStencilFail) N(alpha) N(antialias) N(antiAlias) \
    N(blue) N(bufferOffset) N(bytesPerVertex) N(coloroutputindex) N(compareMode) N(contextId) N(count)          \
    N(countVertices) N(data) N(depth) N(depthMask) N(depthstencil) N(destFactor) N(disposedByGC)                \
    N(dwordsPerVertex) N(enableDepthAndStencil) N(filteri) N(firstIndex) N(firstRegister) N(format)            \
    N(fragmentProgram) N(green) N(h) N(height) N(index) N(indexBufferId) N(inverted) N(mask) N(mipfilteri)      \
    N(miplevel) N(mode) N(numRegisters) N(numTriangles) N(numVertices) N(offset)                               \
    N(optimizeForRenderToTexture) N(passCompareMode) N(profile) N(programId) N(programType) N(readMask) N(red)  \
    N(referenceValue) N(resultId) N(sampler) N(size) N(side) N(source) N(sourceFactor) N(src)                  \
    N(srcbytesperline) N(srcdata) N(srcformat) N(srccompressedformat) N(srch) N(srcw) N(startVertex) N(stencil) \
    N(streamingLevels) N(surfaceSelector) N(textureId) N(triangleFace) N(triangleFaceToCull) N(vertexBufferId)  \
    N(vertexProgram) N(w) N(width) N(wrapi) N(writeMask) N(x) N(y)

namespace telemetry {

struct ThreeDNames {
#define THREED_CALL_NAME(Call, Base, Word, Id, Method) uint32_t Call;
#define THREED_MEMBER_NAME(name) uint32_t name;
    struct Calls {
        QUELT3D_COMMANDS(THREED_CALL_NAME)
    } calls;
    struct Members {
        THREED_MEMBER_NAMES(THREED_MEMBER_NAME)
    } members;
#undef THREED_CALL_NAME
#undef THREED_MEMBER_NAME

    // The call names in command-type order, then the member names in the order above.
    static ThreeDNames intern(TelemetryNOLTParserTarget::ParserTargetMap& map);
};

}
