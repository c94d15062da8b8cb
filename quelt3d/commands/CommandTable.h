// The one table of the 45 recorded 3D calls: their classes, fields, text arguments and wire members.
#pragma once

// QUELT3D_COMMANDS(X): X(Call, Base, ReceiverWord, ReceiverId, Method), in CommandType order. The
// class is Cmd_<Call>; ReceiverId is the base's id field the text shows, or noId.
//
// For each call three lists follow, each a macro taking the callbacks named in its parameters:
// - QUELT3D_FIELDS_<Call>(F, P): the fields after the receiver id, in declared order.
//   F(kind, name): one field; kind is i32, u32, u64, f32, boolean or sourceFormat (i32 starting at -1).
//   P(name, length): an owned byte buffer `name` and its signed 32-bit byte count `length`.
// - QUELT3D_TEXT_<Call>(A): the arguments of the text form in order, labelled by their field name.
//   A(field, format): format is plain, clearMask, triangleFace, compareMode, programType, samplerWrap,
//   samplerFilter, samplerMipFilter, stencilAction, vertexBufferFormat, renderMode, uploadFormat,
//   renderTarget (0 is the back buffer: no arguments) or result (" ➤ id" after the parentheses).
// - QUELT3D_WIRE_<Call>(W, B): the members of the recorded object and the fields they fill.
//   W(member, field, rule): rule is int, intLow32, uint, byte, float, id, boolean, or one of
//   textureNumber, programNumber, indexBufferNumber, vertexBufferNumber.
//   B(member, field): a byte array into the buffer `field` of a P entry.

#define QUELT3D_COMMANDS(X)                                                                                          \
    X(Context3D_dispose, Cmd_Context3D, "Context3D", noId, "dispose")                                               \
    X(Context3D_clear, Cmd_Context3D, "Context3D", noId, "clear")                                                   \
    X(Context3D_configureBackBuffer, Cmd_Context3D, "Context3D", noId, "configureBackBuffer")                       \
    X(Context3D_createCubeTexture, Cmd_Context3D, "Context3D", noId, "createCubeTexture")                           \
    X(Context3D_createIndexBuffer, Cmd_Context3D, "Context3D", noId, "createIndexBuffer")                           \
    X(Context3D_createProgram, Cmd_Context3D, "Context3D", noId, "createProgram")                                   \
    X(Context3D_createRectangleTexture, Cmd_Context3D, "Context3D", noId, "createRectangleTexture")                 \
    X(Context3D_createTexture, Cmd_Context3D, "Context3D", noId, "createTexture")                                   \
    X(Context3D_createVertexBuffer, Cmd_Context3D, "Context3D", noId, "createVertexBuffer")                         \
    X(Context3D_drawToBitmapData, Cmd_Context3D, "Context3D", noId, "drawToBitmapData")                             \
    X(Context3D_drawTriangles, Cmd_Context3D, "Context3D", noId, "drawTriangles")                                   \
    X(Context3D_present, Cmd_Context3D, "Context3D", noId, "present")                                               \
    X(Context3D_setBlendFactors, Cmd_Context3D, "Context3D", noId, "setBlendFactors")                               \
    X(Context3D_setColorMask, Cmd_Context3D, "Context3D", noId, "setColorMask")                                     \
    X(Context3D_setCulling, Cmd_Context3D, "Context3D", noId, "setCulling")                                         \
    X(Context3D_setDepthTest, Cmd_Context3D, "Context3D", noId, "setDepthTest")                                     \
    X(Context3D_setProgram, Cmd_Context3D, "Context3D", noId, "setProgram")                                         \
    X(Context3D_setProgramConstants, Cmd_Context3D, "Context3D", noId, "setProgramConstants")                       \
    X(Context3D_setProgramConstantsDouble, Cmd_Context3D, "Context3D", noId, "setProgramConstantsDouble")           \
    X(Context3D_setRenderToTexture, Cmd_Context3D, "Context3D", noId, "setRenderToTexture")                         \
    X(Context3D_setSamplerStateAt, Cmd_Context3D, "Context3D", noId, "setSamplerStateAt")                           \
    X(Context3D_setScissorRectangle, Cmd_Context3D, "Context3D", noId, "setScissorRectangle")                       \
    X(Context3D_setStencilActions, Cmd_Context3D, "Context3D", noId, "setStencilActions")                           \
    X(Context3D_setStencilReferenceValue, Cmd_Context3D, "Context3D", noId, "setStencilReferenceValue")             \
    X(Context3D_setTextureAt, Cmd_Context3D, "Context3D", noId, "setTextureAt")                                     \
    X(Context3D_setVertexBufferAt, Cmd_Context3D, "Context3D", noId, "setVertexBufferAt")                           \
    X(CubeTexture3D_dispose, Cmd_CubeTexture3D, "CubeTexture", textureId, "dispose")                                \
    X(CubeTexture3D_upload, Cmd_CubeTexture3D, "CubeTexture", textureId, "upload")                                  \
    X(CubeTexture3D_beginFullUpload, Cmd_CubeTexture3D, "CubeTexture", textureId, "beginFullUpload")                \
    X(CubeTexture3D_endFullUpload, Cmd_CubeTexture3D, "CubeTexture", textureId, "endFullUpload")                    \
    X(IndexBuffer3D_dispose, Cmd_IndexBuffer3D, "IndexBuffer3D", indexBufferId, "dispose")                          \
    X(IndexBuffer3D_upload16, Cmd_IndexBuffer3D, "IndexBuffer3D", indexBufferId, "upload16")                        \
    X(IndexBuffer3D_upload32, Cmd_IndexBuffer3D, "IndexBuffer3D", indexBufferId, "upload32")                        \
    X(Program3D_upload, Cmd_Program3D, "Program3D", programId, "upload")                                            \
    X(Program3D_dispose, Cmd_Program3D, "Program3D", programId, "dispose")                                          \
    X(Quelt3D_requestContext3D, Command3D, "Quelt3D", noId, "requestContext3D")                                     \
    X(RectangleTexture3D_dispose, Cmd_RectangleTexture3D, "RectangleTexture", textureId, "dispose")                 \
    X(RectangleTexture3D_upload, Cmd_RectangleTexture3D, "RectangleTexture", textureId, "upload")                   \
    X(Texture3D_dispose, Cmd_Texture3D, "Texture", textureId, "dispose")                                            \
    X(Texture3D_upload, Cmd_Texture3D, "Texture", textureId, "upload")                                              \
    X(Texture3D_beginFullUpload, Cmd_Texture3D, "Texture", textureId, "beginFullUpload")                            \
    X(Texture3D_endFullUpload, Cmd_Texture3D, "Texture", textureId, "endFullUpload")                                \
    X(VertexBuffer3D_dispose, Cmd_VertexBuffer3D, "VertexBuffer3D", vertexBufferId, "dispose")                      \
    X(VertexBuffer3D_upload, Cmd_Context3D, "VertexBuffer3D", contextId, "upload")                                  \
    X(VertexBuffer3D_uploadDouble, Cmd_VertexBuffer3D, "VertexBuffer3D", vertexBufferId, "uploadDouble")

// Calls without fields of their own.
#define QUELT3D_NOTHING(...)
// contextId appears in no FIELDS list, because Context3D calls inherit it from their base. It
// therefore has to be named in the WIRE list, or it is not filled from the recorded object.
#define QUELT3D_CONTEXT_ONLY(W, B) W(contextId, contextId, id)

// An alias without parameters works here because the name is replaced first and the parentheses at
// the place of use then become the arguments of QUELT3D_NOTHING. That macro is variadic, so it can
// replace a list with one callback or with two. A call needs all three names even when they are
// empty, since the lists are found by pasting the call's name onto the prefix.
#define QUELT3D_FIELDS_Context3D_dispose QUELT3D_NOTHING
#define QUELT3D_TEXT_Context3D_dispose QUELT3D_NOTHING
#define QUELT3D_WIRE_Context3D_dispose QUELT3D_CONTEXT_ONLY

// The kind given here and the rule in the WIRE list are written separately and nothing ties them
// together. When the type of a field changes, look at both: here f32 goes with float, i32 with int
// and u32 with uint.
#define QUELT3D_FIELDS_Context3D_clear(F, P) \
    F(f32, red) F(f32, green) F(f32, blue) F(f32, alpha) F(f32, depth) F(i32, stencil) F(u32, mask)
// The mask is the one argument that is not printed as a bare number. It passes through the
// clearMask format, so it must stay a field that this format accepts.
#define QUELT3D_TEXT_Context3D_clear(A) \
    A(red, plain) A(green, plain) A(blue, plain) A(alpha, plain) A(depth, plain) A(stencil, plain) A(mask, clearMask)
#define QUELT3D_WIRE_Context3D_clear(W, B)                                                                      \
    W(contextId, contextId, id) W(red, red, float) W(green, green, float) W(blue, blue, float)                   \
    W(alpha, alpha, float) W(depth, depth, float) W(stencil, stencil, int) W(mask, mask, uint)

#define QUELT3D_FIELDS_Context3D_configureBackBuffer(F, P) \
    F(i32, width) F(i32, height) F(i32, antiAlias) F(boolean, enableDepthAndStencil)
#define QUELT3D_TEXT_Context3D_configureBackBuffer(A) \
    A(width, plain) A(height, plain) A(antiAlias, plain) A(enableDepthAndStencil, plain)
// The first name in W belongs to the recorded object and the second to the class, and they need
// not match: antialias fills antiAlias and depthstencil fills enableDepthAndStencil. Renaming a
// C++ field changes only the second name.
#define QUELT3D_WIRE_Context3D_configureBackBuffer(W, B)                                                        \
    W(contextId, contextId, id) W(width, width, int) W(height, height, int) W(antialias, antiAlias, int)        \
    W(depthstencil, enableDepthAndStencil, boolean)

#define QUELT3D_FIELDS_Context3D_createCubeTexture(F, P) \
    F(u64, resultId) F(i32, size) F(i32, format) F(boolean, optimizeForRenderToTexture) F(u32, streamingLevels)
// resultId is declared first but comes last in the text, because the result format writes the id
// after the closing parenthesis. The other create calls follow the same order.
#define QUELT3D_TEXT_Context3D_createCubeTexture(A)                                                             \
    A(size, plain) A(format, plain) A(optimizeForRenderToTexture, plain) A(streamingLevels, plain)              \
    A(resultId, result)
// resultId is read with textureNumber, the same rule that the upload, dispose and setTextureAt
// lists use for a texture. Keep them the same, or the id shown at creation may not match the id
// shown at later uses.
#define QUELT3D_WIRE_Context3D_createCubeTexture(W, B)                                                          \
    W(contextId, contextId, id) W(resultId, resultId, textureNumber) W(size, size, int) W(format, format, int)  \
    W(optimizeForRenderToTexture, optimizeForRenderToTexture, boolean) W(streamingLevels, streamingLevels, uint)

// resultId is the id of the new buffer, not of the receiver. The receiver is still the context,
// whose id comes from the base.
#define QUELT3D_FIELDS_Context3D_createIndexBuffer(F, P) F(u64, resultId) F(i32, numIndices)
#define QUELT3D_TEXT_Context3D_createIndexBuffer(A) A(numIndices, plain) A(resultId, result)
// The recorded member count fills numIndices. Index buffers have a numbering rule of their own,
// which drawTriangles and the index buffer calls also use.
#define QUELT3D_WIRE_Context3D_createIndexBuffer(W, B) \
    W(contextId, contextId, id) W(resultId, resultId, indexBufferNumber) W(count, numIndices, int)

#define QUELT3D_FIELDS_Context3D_createProgram(F, P) F(u64, resultId)
#define QUELT3D_TEXT_Context3D_createProgram(A) A(resultId, result)
// The id is read with programNumber, as in setProgram and the Program3D calls, so that a program
// keeps one number from creation to disposal.
#define QUELT3D_WIRE_Context3D_createProgram(W, B) W(contextId, contextId, id) W(resultId, resultId, programNumber)

// Unlike the other two texture creations, this one has no streamingLevels, neither as a field nor
// as a recorded member.
#define QUELT3D_FIELDS_Context3D_createRectangleTexture(F, P) \
    F(u64, resultId) F(i32, width) F(i32, height) F(i32, format) F(boolean, optimizeForRenderToTexture)
#define QUELT3D_TEXT_Context3D_createRectangleTexture(A) \
    A(width, plain) A(height, plain) A(format, plain) A(optimizeForRenderToTexture, plain) A(resultId, result)
#define QUELT3D_WIRE_Context3D_createRectangleTexture(W, B)                                                     \
    W(contextId, contextId, id) W(resultId, resultId, textureNumber) W(width, width, int)                       \
    W(height, height, int) W(format, format, int) W(optimizeForRenderToTexture, optimizeForRenderToTexture, boolean)

// The fields are those of the rectangle texture plus streamingLevels at the end. The cube version
// has a single size in place of width and height.
#define QUELT3D_FIELDS_Context3D_createTexture(F, P)                                                             \
    F(u64, resultId) F(i32, width) F(i32, height) F(i32, format) F(boolean, optimizeForRenderToTexture)         \
    F(u32, streamingLevels)
#define QUELT3D_TEXT_Context3D_createTexture(A)                                                                 \
    A(width, plain) A(height, plain) A(format, plain) A(optimizeForRenderToTexture, plain)                      \
    A(streamingLevels, plain) A(resultId, result)
#define QUELT3D_WIRE_Context3D_createTexture(W, B)                                                              \
    W(contextId, contextId, id) W(resultId, resultId, textureNumber) W(width, width, int)                       \
    W(height, height, int) W(format, format, int)                                                               \
    W(optimizeForRenderToTexture, optimizeForRenderToTexture, boolean) W(streamingLevels, streamingLevels, uint)

// data32PerVertex counts 32-bit units, not bytes. With numVertices 4 and data32PerVertex 8, the
// buffer holds 32 units, which is 128 bytes. VertexBuffer3D_upload gives its vertex size in bytes
// instead, so the same vertex appears there as 32.
#define QUELT3D_FIELDS_Context3D_createVertexBuffer(F, P) F(u64, resultId) F(i32, numVertices) F(i32, data32PerVertex)
#define QUELT3D_TEXT_Context3D_createVertexBuffer(A) \
    A(numVertices, plain) A(data32PerVertex, plain) A(resultId, result)
// Two members have other names than their fields: count fills numVertices and dwordsPerVertex
// fills data32PerVertex.
#define QUELT3D_WIRE_Context3D_createVertexBuffer(W, B)                                                         \
    W(contextId, contextId, id) W(resultId, resultId, vertexBufferNumber) W(count, numVertices, int)            \
    W(dwordsPerVertex, data32PerVertex, int)

#define QUELT3D_FIELDS_Context3D_drawToBitmapData QUELT3D_NOTHING
#define QUELT3D_TEXT_Context3D_drawToBitmapData QUELT3D_NOTHING
// With an empty list no member is read at all, not even contextId. This differs from
// QUELT3D_CONTEXT_ONLY, which still fills the receiver id.
#define QUELT3D_WIRE_Context3D_drawToBitmapData QUELT3D_NOTHING

// indexBufferId is a field of this call, since its base is Cmd_Context3D. It is not the inherited
// id of the same name that the IndexBuffer3D calls use as their receiver.
#define QUELT3D_FIELDS_Context3D_drawTriangles(F, P) F(u64, indexBufferId) F(i32, firstIndex) F(i32, numTriangles)
#define QUELT3D_TEXT_Context3D_drawTriangles(A) A(indexBufferId, plain) A(firstIndex, plain) A(numTriangles, plain)
// indexBufferId is read with indexBufferNumber while contextId uses the plain id rule. Resource
// ids and the context id go through different rules and should not be swapped.
#define QUELT3D_WIRE_Context3D_drawTriangles(W, B)                                                              \
    W(contextId, contextId, id) W(indexBufferId, indexBufferId, indexBufferNumber)                              \
    W(firstIndex, firstIndex, int) W(numTriangles, numTriangles, int)

#define QUELT3D_FIELDS_Context3D_present QUELT3D_NOTHING
#define QUELT3D_TEXT_Context3D_present QUELT3D_NOTHING
// As for drawToBitmapData, nothing is read from the recorded object, so the class has only what
// its base gives it.
#define QUELT3D_WIRE_Context3D_present QUELT3D_NOTHING

#define QUELT3D_FIELDS_Context3D_setBlendFactors(F, P) F(i32, sourceFactor) F(i32, destFactor)
// Both factors are printed as numbers. There is no format with names for blend factors, unlike for
// the compare modes and stencil actions below.
#define QUELT3D_TEXT_Context3D_setBlendFactors(A) A(sourceFactor, plain) A(destFactor, plain)
#define QUELT3D_WIRE_Context3D_setBlendFactors(W, B) \
    W(contextId, contextId, id) W(sourceFactor, sourceFactor, int) W(destFactor, destFactor, int)

// The names are those of Context3D_clear, but here they are on/off switches per channel and not
// colour values, hence boolean both here and in the WIRE list.
#define QUELT3D_FIELDS_Context3D_setColorMask(F, P) F(boolean, red) F(boolean, green) F(boolean, blue) F(boolean, alpha)
#define QUELT3D_TEXT_Context3D_setColorMask(A) A(red, plain) A(green, plain) A(blue, plain) A(alpha, plain)
#define QUELT3D_WIRE_Context3D_setColorMask(W, B)                                                               \
    W(contextId, contextId, id) W(red, red, boolean) W(green, green, boolean) W(blue, blue, boolean)           \
    W(alpha, alpha, boolean)

#define QUELT3D_FIELDS_Context3D_setCulling(F, P) F(i32, triangleFaceToCull)
#define QUELT3D_TEXT_Context3D_setCulling(A) A(triangleFaceToCull, triangleFace)
// The field is i32 but its rule is uint. The rule follows the call and not the kind of the field,
// so do not change one to match the other without knowing how the member is recorded.
#define QUELT3D_WIRE_Context3D_setCulling(W, B) \
    W(contextId, contextId, id) W(triangleFaceToCull, triangleFaceToCull, uint)

#define QUELT3D_FIELDS_Context3D_setDepthTest(F, P) F(boolean, depthMask) F(i32, passCompareMode)
#define QUELT3D_TEXT_Context3D_setDepthTest(A) A(depthMask, plain) A(passCompareMode, compareMode)
// The compare mode is read as int here, while setStencilActions reads its own compare mode as
// uint. Both fields are i32 and both are printed through the same compareMode format.
#define QUELT3D_WIRE_Context3D_setDepthTest(W, B) \
    W(contextId, contextId, id) W(depthMask, depthMask, boolean) W(passCompareMode, passCompareMode, int)

#define QUELT3D_FIELDS_Context3D_setProgram(F, P) F(u64, program)
#define QUELT3D_TEXT_Context3D_setProgram(A) A(program, plain)
// The field is called program and the recorded member programId. The text label comes from the
// field, so the output says program.
#define QUELT3D_WIRE_Context3D_setProgram(W, B) W(contextId, contextId, id) W(programId, program, programNumber)

// The P entry stands between the F entries because it declares two fields, data and dataSize, at
// that point. dataSize counts bytes, whereas numRegisters counts registers.
#define QUELT3D_FIELDS_Context3D_setProgramConstants(F, P) \
    F(i32, programType) F(i32, firstRegister) P(data, dataSize) F(i32, numRegisters)
// The constants themselves and their byte count are left out of the text; only the register range
// is listed. With firstRegister 4 and numRegisters 2, the call covers registers 4 and 5.
#define QUELT3D_TEXT_Context3D_setProgramConstants(A) \
    A(programType, programType) A(firstRegister, plain) A(numRegisters, plain)
// B names only the buffer. No W entry fills dataSize, because the length belongs to the same P
// entry as the buffer.
#define QUELT3D_WIRE_Context3D_setProgramConstants(W, B)                                                        \
    W(contextId, contextId, id) W(programType, programType, int) W(firstRegister, firstRegister, int)          \
    B(data, data) W(numRegisters, numRegisters, int)

// The register fields are unsigned here and signed in setProgramConstants, which is why this call
// has FIELDS and WIRE lists of its own.
#define QUELT3D_FIELDS_Context3D_setProgramConstantsDouble(F, P) \
    F(i32, programType) F(u32, firstRegister) P(data, dataSize) F(u32, numRegisters)
// Sharing the text list works only while both calls use the names programType, firstRegister and
// numRegisters. Renaming one of them in a single FIELDS list breaks the text of that call.
#define QUELT3D_TEXT_Context3D_setProgramConstantsDouble QUELT3D_TEXT_Context3D_setProgramConstants
#define QUELT3D_WIRE_Context3D_setProgramConstantsDouble(W, B)                                                  \
    W(contextId, contextId, id) W(programType, programType, int) W(firstRegister, firstRegister, uint)         \
    B(data, data) W(numRegisters, numRegisters, uint)

// A texture of 0 means the back buffer, so 0 is a valid value here and not a missing one.
#define QUELT3D_FIELDS_Context3D_setRenderToTexture(F, P)                                                        \
    F(u64, texture) F(boolean, enableDepthAndStencil) F(u32, surfaceSelector) F(u32, antiAlias)                \
    F(u32, colorOutputIndex)
// texture must stay first. For 0 the renderTarget format closes the text and returns at once,
// which leaves out the remaining arguments; any argument placed before it would already have been
// passed on. antiAlias and surfaceSelector are also in a different order here than in the FIELDS
// list, so the two lists cannot be generated from each other.
#define QUELT3D_TEXT_Context3D_setRenderToTexture(A)                                                            \
    A(texture, renderTarget) A(enableDepthAndStencil, plain) A(antiAlias, plain) A(surfaceSelector, plain)     \
    A(colorOutputIndex, plain)
// coloroutputindex is all lower case in the recorded object, while the field is colorOutputIndex.
// Member names have to keep the recorded spelling.
#define QUELT3D_WIRE_Context3D_setRenderToTexture(W, B)                                                         \
    W(contextId, contextId, id) W(textureId, texture, textureNumber)                                            \
    W(enableDepthAndStencil, enableDepthAndStencil, boolean) W(surfaceSelector, surfaceSelector, uint)         \
    W(antiAlias, antiAlias, uint) W(coloroutputindex, colorOutputIndex, uint)

#define QUELT3D_FIELDS_Context3D_setSamplerStateAt(F, P) F(u32, sampler) F(i32, wrap) F(i32, filter) F(i32, mipfilter)
#define QUELT3D_TEXT_Context3D_setSamplerStateAt(A) \
    A(sampler, plain) A(wrap, samplerWrap) A(filter, samplerFilter) A(mipfilter, samplerMipFilter)
// The recorded members wrapi, filteri and mipfilteri end in an extra i that the fields do not
// have. sampler is the one member in the table read with intLow32, and contextId is not filled by
// this list.
#define QUELT3D_WIRE_Context3D_setSamplerStateAt(W, B) \
    W(sampler, sampler, intLow32) W(wrapi, wrap, int) W(filteri, filter, int) W(mipfilteri, mipfilter, int)

#define QUELT3D_FIELDS_Context3D_setScissorRectangle(F, P) F(i32, x) F(i32, y) F(i32, w) F(i32, h)
#define QUELT3D_TEXT_Context3D_setScissorRectangle(A) A(x, plain) A(y, plain) A(w, plain) A(h, plain)
// The four values are signed throughout, in the fields as well as in the rules, so a negative x or
// y keeps its sign.
#define QUELT3D_WIRE_Context3D_setScissorRectangle(W, B) \
    W(contextId, contextId, id) W(x, x, int) W(y, y, int) W(w, w, int) W(h, h, int)

// The three actions differ only in the case they apply to, and their names are easy to mix up:
// both tests pass, the depth test fails, or the depth test passes and the stencil test fails.
#define QUELT3D_FIELDS_Context3D_setStencilActions(F, P)                                                         \
    F(i32, triangleFace) F(i32, compareMode) F(i32, actionOnBothPass) F(i32, actionOnDepthFail)                \
    F(i32, actionOnDepthPassStencilFail)
#define QUELT3D_TEXT_Context3D_setStencilActions(A)                                                             \
    A(triangleFace, triangleFace) A(compareMode, compareMode) A(actionOnBothPass, stencilAction)               \
    A(actionOnDepthFail, stencilAction) A(actionOnDepthPassStencilFail, stencilAction)
// All five settings are read as uint into i32 fields. The names printed in the text are looked up
// from the value in the field, so a wrong pairing of member and field would show a valid but
// misleading name.
#define QUELT3D_WIRE_Context3D_setStencilActions(W, B)                                                          \
    W(contextId, contextId, id) W(triangleFace, triangleFace, uint) W(compareMode, compareMode, uint)          \
    W(actionOnBothPass, actionOnBothPass, uint) W(actionOnDepthFail, actionOnDepthFail, uint)                  \
    W(actionOnDepthPassStencilFail, actionOnDepthPassStencilFail, uint)

#define QUELT3D_FIELDS_Context3D_setStencilReferenceValue(F, P) F(u32, referenceValue) F(u32, readMask) F(u32, writeMask)
#define QUELT3D_TEXT_Context3D_setStencilReferenceValue(A) \
    A(referenceValue, plain) A(readMask, plain) A(writeMask, plain)
// Only the reference value uses the byte rule; the two masks are read as uint. All three are
// nevertheless u32 fields, so the field kind does not show the difference.
#define QUELT3D_WIRE_Context3D_setStencilReferenceValue(W, B)                                                   \
    W(contextId, contextId, id) W(referenceValue, referenceValue, byte) W(readMask, readMask, uint)             \
    W(writeMask, writeMask, uint)

#define QUELT3D_FIELDS_Context3D_setTextureAt(F, P) F(i32, sampler) F(u64, texture)
// The texture is printed as a plain number, including 0. The special treatment of 0 belongs to the
// renderTarget format and is not applied here.
#define QUELT3D_TEXT_Context3D_setTextureAt(A) A(sampler, plain) A(texture, plain)
#define QUELT3D_WIRE_Context3D_setTextureAt(W, B) \
    W(contextId, contextId, id) W(sampler, sampler, int) W(textureId, texture, textureNumber)

#define QUELT3D_FIELDS_Context3D_setVertexBufferAt(F, P) F(i32, index) F(u64, buffer) F(i32, bufferOffset) F(i32, format)
#define QUELT3D_TEXT_Context3D_setVertexBufferAt(A) \
    A(index, plain) A(buffer, plain) A(bufferOffset, plain) A(format, vertexBufferFormat)
// vertexBufferId fills the field buffer, with the same numbering rule as createVertexBuffer uses
// for its resultId.
#define QUELT3D_WIRE_Context3D_setVertexBufferAt(W, B)                                                          \
    W(contextId, contextId, id) W(index, index, int) W(vertexBufferId, buffer, vertexBufferNumber)              \
    W(bufferOffset, bufferOffset, int) W(format, format, int)

// Disposal of a resource; the member naming the resource differs per receiver.
#define QUELT3D_FIELDS_DISPOSE(F, P) F(boolean, disposedByGC)
// member is used twice, as the recorded member and as the field, so this helper fits only where
// both have the same name. The rule is passed in because each kind of resource has its own
// numbering.
#define QUELT3D_DISPOSE_WIRE(W, member, rule) W(member, member, rule) W(disposedByGC, disposedByGC, boolean)

#define QUELT3D_FIELDS_CubeTexture3D_dispose QUELT3D_FIELDS_DISPOSE
// disposedByGC is stored and read but not printed, so an explicit disposal and one by the garbage
// collector give the same argument list in the text.
#define QUELT3D_TEXT_CubeTexture3D_dispose QUELT3D_NOTHING
#define QUELT3D_WIRE_CubeTexture3D_dispose(W, B) QUELT3D_DISPOSE_WIRE(W, textureId, textureNumber)

// A texture upload: one mip level (one cube face for the cube) of srcw x srch pixels.
#define QUELT3D_FIELDS_TEXTURE_UPLOAD(F, P)                                                                      \
    P(srcdata, dataSize) F(i32, srcbytesperline) F(i32, format) F(sourceFormat, srccompressedformat)           \
    F(i32, srcw) F(i32, srch) F(boolean, inverted) F(u32, miplevel)
// The recorded member srcformat fills the field format. The rectangle upload below keeps the name
// srcformat for its field, so the two are not interchangeable in a text list.
#define QUELT3D_WIRE_TEXTURE_UPLOAD(W, B)                                                                       \
    W(textureId, textureId, textureNumber) B(srcdata, srcdata) W(srcbytesperline, srcbytesperline, int)         \
    W(srcformat, format, int) W(srccompressedformat, srccompressedformat, int) W(srcw, srcw, int)              \
    W(srch, srch, int) W(inverted, inverted, boolean) W(miplevel, miplevel, uint)

// side is added after the shared fields, and the WIRE list adds it in the same way. A change to
// the shared texture upload lists affects both the cube and the plain texture.
#define QUELT3D_FIELDS_CubeTexture3D_upload(F, P) QUELT3D_FIELDS_TEXTURE_UPLOAD(F, P) F(u32, side)
// The uploadFormat format also reads srccompressedformat, although only format is named here. That
// field must exist in each call using this format.
#define QUELT3D_TEXT_CubeTexture3D_upload(A) A(format, uploadFormat) A(side, plain) A(miplevel, plain)
#define QUELT3D_WIRE_CubeTexture3D_upload(W, B) QUELT3D_WIRE_TEXTURE_UPLOAD(W, B) W(side, side, uint)

// For calls on a texture that carry nothing but their receiver. The id is inherited, so the
// matching FIELDS lists are empty.
#define QUELT3D_TEXTURE_ONLY(W, B) W(textureId, textureId, textureNumber)

#define QUELT3D_FIELDS_CubeTexture3D_beginFullUpload QUELT3D_NOTHING
#define QUELT3D_TEXT_CubeTexture3D_beginFullUpload QUELT3D_NOTHING
#define QUELT3D_WIRE_CubeTexture3D_beginFullUpload QUELT3D_TEXTURE_ONLY

#define QUELT3D_FIELDS_CubeTexture3D_endFullUpload QUELT3D_NOTHING
#define QUELT3D_TEXT_CubeTexture3D_endFullUpload QUELT3D_NOTHING
#define QUELT3D_WIRE_CubeTexture3D_endFullUpload QUELT3D_TEXTURE_ONLY

#define QUELT3D_FIELDS_IndexBuffer3D_dispose QUELT3D_FIELDS_DISPOSE
#define QUELT3D_TEXT_IndexBuffer3D_dispose QUELT3D_NOTHING
#define QUELT3D_WIRE_IndexBuffer3D_dispose(W, B) QUELT3D_DISPOSE_WIRE(W, indexBufferId, indexBufferNumber)

// Shared by upload16 and upload32. No field records the width of an index, so only the class of
// the command tells the two apart; code that reads source has to take the width from there.
#define QUELT3D_FIELDS_INDEX_UPLOAD(F, P) P(source, dataSize) F(i32, startOffset) F(i32, count)
#define QUELT3D_TEXT_INDEX_UPLOAD(A) A(startOffset, plain) A(count, plain)
// The recorded member is offset, the field startOffset. count keeps its name here, while
// createIndexBuffer reads a member of the same name into numIndices.
#define QUELT3D_WIRE_INDEX_UPLOAD(W, B)                                                                         \
    W(indexBufferId, indexBufferId, indexBufferNumber) B(source, source) W(offset, startOffset, int)            \
    W(count, count, int)

#define QUELT3D_FIELDS_IndexBuffer3D_upload16 QUELT3D_FIELDS_INDEX_UPLOAD
#define QUELT3D_TEXT_IndexBuffer3D_upload16 QUELT3D_TEXT_INDEX_UPLOAD
#define QUELT3D_WIRE_IndexBuffer3D_upload16 QUELT3D_WIRE_INDEX_UPLOAD

#define QUELT3D_FIELDS_IndexBuffer3D_upload32 QUELT3D_FIELDS_INDEX_UPLOAD
#define QUELT3D_TEXT_IndexBuffer3D_upload32 QUELT3D_TEXT_INDEX_UPLOAD
#define QUELT3D_WIRE_IndexBuffer3D_upload32 QUELT3D_WIRE_INDEX_UPLOAD

// Two P entries give four fields, each buffer with a length of its own. The lengths need different
// names, as both are declared in the same class.
#define QUELT3D_FIELDS_Program3D_upload(F, P) P(vertexProgram, vertexProgramLength) P(fragmentProgram, fragmentProgramLength)
// The length fields of P entries can be printed like other fields. This is the one text list that
// does so; the program bytes are not shown.
#define QUELT3D_TEXT_Program3D_upload(A) A(vertexProgramLength, plain) A(fragmentProgramLength, plain)
#define QUELT3D_WIRE_Program3D_upload(W, B)                                                                     \
    W(programId, programId, programNumber) B(vertexProgram, vertexProgram) B(fragmentProgram, fragmentProgram)

#define QUELT3D_FIELDS_Program3D_dispose QUELT3D_FIELDS_DISPOSE
#define QUELT3D_TEXT_Program3D_dispose QUELT3D_NOTHING
#define QUELT3D_WIRE_Program3D_dispose(W, B) QUELT3D_DISPOSE_WIRE(W, programId, programNumber)

#define QUELT3D_FIELDS_Quelt3D_requestContext3D(F, P) F(i32, context3DRenderMode) F(u32, profile)
#define QUELT3D_TEXT_Quelt3D_requestContext3D(A) A(context3DRenderMode, renderMode) A(profile, plain)
// The member mode fills context3DRenderMode. There is no receiver id to read, because this call
// derives directly from Command3D and is listed with noId.
#define QUELT3D_WIRE_Quelt3D_requestContext3D(W, B) W(mode, context3DRenderMode, uint) W(profile, profile, uint)

#define QUELT3D_FIELDS_RectangleTexture3D_dispose QUELT3D_FIELDS_DISPOSE
#define QUELT3D_TEXT_RectangleTexture3D_dispose QUELT3D_NOTHING
#define QUELT3D_WIRE_RectangleTexture3D_dispose(W, B) QUELT3D_DISPOSE_WIRE(W, textureId, textureNumber)

// The shared texture upload list does not fit: there is no miplevel and no srccompressedformat,
// and the format field is called srcformat.
#define QUELT3D_FIELDS_RectangleTexture3D_upload(F, P)                                                           \
    P(srcdata, dataSize) F(i32, srcbytesperline) F(i32, srcformat) F(i32, srcw) F(i32, srch) F(boolean, inverted)
// The uploadFormat format could not be used here, since it needs a field srccompressedformat that
// this call does not have.
#define QUELT3D_TEXT_RectangleTexture3D_upload QUELT3D_NOTHING
#define QUELT3D_WIRE_RectangleTexture3D_upload(W, B)                                                            \
    W(textureId, textureId, textureNumber) B(srcdata, srcdata) W(srcbytesperline, srcbytesperline, int)         \
    W(srcformat, srcformat, int) W(srcw, srcw, int) W(srch, srch, int) W(inverted, inverted, boolean)

#define QUELT3D_FIELDS_Texture3D_dispose QUELT3D_FIELDS_DISPOSE
#define QUELT3D_TEXT_Texture3D_dispose QUELT3D_NOTHING
#define QUELT3D_WIRE_Texture3D_dispose(W, B) QUELT3D_DISPOSE_WIRE(W, textureId, textureNumber)

#define QUELT3D_FIELDS_Texture3D_upload QUELT3D_FIELDS_TEXTURE_UPLOAD
#define QUELT3D_TEXT_Texture3D_upload(A) A(format, uploadFormat) A(miplevel, plain)
// The alias passes W and B on unchanged, so the plain texture reads exactly the shared members.
// The cube has to spell out its list because it adds side.
#define QUELT3D_WIRE_Texture3D_upload QUELT3D_WIRE_TEXTURE_UPLOAD

#define QUELT3D_FIELDS_Texture3D_beginFullUpload QUELT3D_NOTHING
#define QUELT3D_TEXT_Texture3D_beginFullUpload QUELT3D_NOTHING
#define QUELT3D_WIRE_Texture3D_beginFullUpload QUELT3D_TEXTURE_ONLY

#define QUELT3D_FIELDS_Texture3D_endFullUpload QUELT3D_NOTHING
#define QUELT3D_TEXT_Texture3D_endFullUpload QUELT3D_NOTHING
#define QUELT3D_WIRE_Texture3D_endFullUpload QUELT3D_TEXTURE_ONLY

#define QUELT3D_FIELDS_VertexBuffer3D_dispose QUELT3D_FIELDS_DISPOSE
#define QUELT3D_TEXT_VertexBuffer3D_dispose QUELT3D_NOTHING
#define QUELT3D_WIRE_VertexBuffer3D_dispose(W, B) QUELT3D_DISPOSE_WIRE(W, vertexBufferId, vertexBufferNumber)

// The size of the range follows from the fields: with bytesPerVertex 32, startVertex 2 and
// numVertices 3, it starts at byte 64 of the vertex buffer and covers 96 bytes.
#define QUELT3D_FIELDS_VertexBuffer3D_upload(F, P) \
    P(src, dataSize) F(u32, bytesPerVertex) F(u32, startVertex) F(u32, numVertices)
#define QUELT3D_TEXT_VertexBuffer3D_upload(A) A(bytesPerVertex, plain) A(startVertex, plain) A(numVertices, plain)
// The recorded vertexBufferId goes into contextId. This call has Cmd_Context3D as its base, so
// contextId is the inherited id field, and the command table names the same field as the receiver
// id. For this class contextId therefore holds a vertex buffer number and not a context.
#define QUELT3D_WIRE_VertexBuffer3D_upload(W, B)                                                                \
    W(vertexBufferId, contextId, vertexBufferNumber) B(src, src) W(bytesPerVertex, bytesPerVertex, uint)        \
    W(startVertex, startVertex, uint) W(numVertices, numVertices, uint)

// Here the base is Cmd_VertexBuffer3D, so the receiver is vertexBufferId. The range is signed and
// there is no vertex size, unlike in VertexBuffer3D_upload.
#define QUELT3D_FIELDS_VertexBuffer3D_uploadDouble(F, P) P(source, dataSize) F(i32, startVertex) F(i32, numVertices)
#define QUELT3D_TEXT_VertexBuffer3D_uploadDouble(A) A(startVertex, plain) A(numVertices, plain)
// The recorded name is countVertices, where VertexBuffer3D_upload has numVertices. Both fill a
// field called numVertices.
#define QUELT3D_WIRE_VertexBuffer3D_uploadDouble(W, B)                                                          \
    W(vertexBufferId, vertexBufferId, vertexBufferNumber) B(source, source) W(startVertex, startVertex, int)    \
    W(countVertices, numVertices, int)
