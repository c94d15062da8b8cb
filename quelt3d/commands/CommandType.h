// The kind of a recorded 3D call.
#pragma once

#include <cstdint>

namespace quelt3d::commands {

// Numbers the 45 recordable calls from 0 to 44 without gaps, grouped by the object they act on:
// context calls take 0 to 25, the request for a context is 35, and textures, buffers and programs
// fill the rest. Commands.h pastes Cmd_ and the call name from the command table to pick the
// enumerator for a class, so an enumerator must be spelled exactly like its class. A command
// object reports its value through getType. The values are written out and the underlying type is
// fixed, so inserting an entry in the middle renumbers nothing by itself.
enum class CommandType : std::int32_t {
    Cmd_Context3D_dispose = 0,
    Cmd_Context3D_clear = 1,
    Cmd_Context3D_configureBackBuffer = 2,
    Cmd_Context3D_createCubeTexture = 3,
    Cmd_Context3D_createIndexBuffer = 4,
    Cmd_Context3D_createProgram = 5,
    Cmd_Context3D_createRectangleTexture = 6,
    Cmd_Context3D_createTexture = 7,
    Cmd_Context3D_createVertexBuffer = 8,
    Cmd_Context3D_drawToBitmapData = 9,
    Cmd_Context3D_drawTriangles = 10,
    Cmd_Context3D_present = 11,
    Cmd_Context3D_setBlendFactors = 12,
    Cmd_Context3D_setColorMask = 13,
    Cmd_Context3D_setCulling = 14,
    Cmd_Context3D_setDepthTest = 15,
    Cmd_Context3D_setProgram = 16,
    Cmd_Context3D_setProgramConstants = 17,
    Cmd_Context3D_setProgramConstantsDouble = 18,
    Cmd_Context3D_setRenderToTexture = 19,
    Cmd_Context3D_setSamplerStateAt = 20,
    Cmd_Context3D_setScissorRectangle = 21,
    Cmd_Context3D_setStencilActions = 22,
    Cmd_Context3D_setStencilReferenceValue = 23,
    Cmd_Context3D_setTextureAt = 24,
    Cmd_Context3D_setVertexBufferAt = 25,
    Cmd_CubeTexture3D_dispose = 26,
    Cmd_CubeTexture3D_upload = 27,
    Cmd_CubeTexture3D_beginFullUpload = 28,
    Cmd_CubeTexture3D_endFullUpload = 29,
    Cmd_IndexBuffer3D_dispose = 30,
    Cmd_IndexBuffer3D_upload16 = 31,
    Cmd_IndexBuffer3D_upload32 = 32,
    Cmd_Program3D_upload = 33,
    Cmd_Program3D_dispose = 34,
    Cmd_Quelt3D_requestContext3D = 35,
    Cmd_RectangleTexture3D_dispose = 36,
    Cmd_RectangleTexture3D_upload = 37,
    Cmd_Texture3D_dispose = 38,
    Cmd_Texture3D_upload = 39,
    Cmd_Texture3D_beginFullUpload = 40,
    Cmd_Texture3D_endFullUpload = 41,
    Cmd_VertexBuffer3D_dispose = 42,
    Cmd_VertexBuffer3D_upload = 43,
    Cmd_VertexBuffer3D_uploadDouble = 44,
};

}
