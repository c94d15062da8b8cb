// The text forms of every command against a golden file, and what copies and sizes report.
#include "quelt3d/commands/Commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace quelt3d::commands {
namespace {

// Commands with the values the golden file shows, in command-type order with variants beside.
std::vector<std::unique_ptr<Command3D>> sampleCommands()
{
    // The order is part of the test: the texts are joined and compared with the golden file as a
    // whole, so adding, moving or changing a sample means changing the file as well.
    std::vector<std::unique_ptr<Command3D>> commands;
    // The first argument serves just to carry the command's type. A fresh object with default
    // fields is made from it and filled while its concrete type is still known, then stored as a
    // Command3D.
    auto add = [&commands](auto command, auto fill) {
        auto made = std::make_unique<decltype(command)>();
        fill(*made);
        commands.push_back(std::move(made));
    };
    add(Cmd_Context3D_dispose{}, [](auto&) {});
    add(Cmd_Context3D_clear{}, [](auto& c) { c.red = 0.5f, c.alpha = 1, c.depth = 1, c.stencil = -3, c.mask = 7; });
    // Masks beside the full 7 above: 3 and 5 each hold two of its three bits, 0 holds none, 8 is a
    // bit outside it, and 4294967295 has all 32 bits set.
    for (std::uint32_t mask : {3u, 5u, 0u, 8u, 4294967295u})
        add(Cmd_Context3D_clear{}, [mask](auto& c) { c.mask = mask; });
    add(Cmd_Context3D_configureBackBuffer{},
        [](auto& c) { c.width = 800, c.height = 600, c.antiAlias = 4, c.enableDepthAndStencil = true; });
    add(Cmd_Context3D_createCubeTexture{}, [](auto& c) {
        c.resultId = 3, c.size = 256, c.format = 1, c.optimizeForRenderToTexture = true, c.streamingLevels = 2;
    });
    add(Cmd_Context3D_createIndexBuffer{}, [](auto& c) { c.resultId = 1, c.numIndices = 36; });
    // 4294967296 is 2 to the power 32, one more than 32 bits can hold. An id cut to 32 bits
    // anywhere on the way would print as 0.
    add(Cmd_Context3D_createProgram{}, [](auto& c) { c.resultId = 4294967296u; });
    add(Cmd_Context3D_createRectangleTexture{},
        [](auto& c) { c.resultId = 7, c.width = 100, c.height = 50, c.format = 11; });
    add(Cmd_Context3D_createTexture{}, [](auto& c) { c.resultId = 42, c.width = 256, c.height = 128, c.format = 1; });
    add(Cmd_Context3D_createVertexBuffer{}, [](auto& c) { c.resultId = 2, c.numVertices = 24, c.data32PerVertex = 5; });
    add(Cmd_Context3D_drawToBitmapData{}, [](auto&) {});
    add(Cmd_Context3D_drawTriangles{}, [](auto& c) { c.indexBufferId = 1, c.firstIndex = 0, c.numTriangles = -1; });
    add(Cmd_Context3D_present{}, [](auto&) {});
    add(Cmd_Context3D_setBlendFactors{}, [](auto& c) { c.sourceFactor = 2, c.destFactor = 9; });
    add(Cmd_Context3D_setColorMask{}, [](auto& c) { c.red = true, c.blue = true; });
    for (std::int32_t face : {2, 9})
        add(Cmd_Context3D_setCulling{}, [face](auto& c) { c.triangleFaceToCull = face; });
    add(Cmd_Context3D_setDepthTest{}, [](auto& c) { c.depthMask = true, c.passCompareMode = 3; });
    add(Cmd_Context3D_setProgram{}, [](auto& c) { c.program = 4; });
    // numRegisters is 2 with no data assigned. That is enough here because these samples are
    // printed and not replayed.
    add(Cmd_Context3D_setProgramConstants{},
        [](auto& c) { c.programType = 1, c.firstRegister = -1, c.numRegisters = 2; });
    // The cast gives 4294967295, the same 32 bits as the -1 in the float form above, so the golden
    // file fixes how each form prints that value.
    add(Cmd_Context3D_setProgramConstantsDouble{},
        [](auto& c) { c.programType = 7, c.firstRegister = std::uint32_t(-1), c.numRegisters = 2; });
    // Covers both meanings of the id: 0 for the back buffer and 3 for a texture, with the other
    // fields equal so that any further difference in the text comes from the id.
    for (std::uint64_t texture : {0u, 3u})
        add(Cmd_Context3D_setRenderToTexture{}, [texture](auto& c) {
            c.texture = texture, c.enableDepthAndStencil = true, c.surfaceSelector = 5, c.antiAlias = 2;
            c.colorOutputIndex = 1;
        });
    add(Cmd_Context3D_setSamplerStateAt{}, [](auto& c) { c.sampler = 1, c.wrap = 1, c.filter = 0, c.mipfilter = 2; });
    add(Cmd_Context3D_setScissorRectangle{}, [](auto& c) { c.x = -1, c.y = 2, c.w = 30, c.h = 40; });
    add(Cmd_Context3D_setStencilActions{}, [](auto& c) {
        c.triangleFace = 3, c.compareMode = 255, c.actionOnBothPass = 7, c.actionOnDepthFail = 1;
        c.actionOnDepthPassStencilFail = 12;
    });
    add(Cmd_Context3D_setStencilReferenceValue{},
        [](auto& c) { c.referenceValue = 44, c.readMask = 15, c.writeMask = 255; });
    add(Cmd_Context3D_setTextureAt{}, [](auto& c) { c.sampler = 7, c.texture = 1; });
    add(Cmd_Context3D_setVertexBufferAt{}, [](auto& c) { c.index = 1, c.buffer = 2, c.bufferOffset = 3, c.format = 48; });
    add(Cmd_CubeTexture3D_dispose{}, [](auto& c) { c.textureId = 3, c.disposedByGC = true; });
    add(Cmd_CubeTexture3D_upload{}, [](auto& c) { c.textureId = 3, c.format = 7, c.side = 5, c.miplevel = 1; });
    add(Cmd_CubeTexture3D_beginFullUpload{}, [](auto& c) { c.textureId = 3; });
    add(Cmd_CubeTexture3D_endFullUpload{}, [](auto& c) { c.textureId = 3; });
    add(Cmd_IndexBuffer3D_dispose{}, [](auto& c) { c.indexBufferId = 1; });
    add(Cmd_IndexBuffer3D_upload16{}, [](auto& c) { c.indexBufferId = 1, c.startOffset = 0, c.count = 36; });
    add(Cmd_IndexBuffer3D_upload32{}, [](auto& c) { c.indexBufferId = 1, c.startOffset = 6, c.count = 12; });
    // The lengths are set directly and no program bytes are assigned, so the text has to come from
    // the length fields.
    add(Cmd_Program3D_upload{}, [](auto& c) { c.programId = 4, c.vertexProgramLength = 120, c.fragmentProgramLength = 80; });
    add(Cmd_Program3D_dispose{}, [](auto& c) { c.programId = 4; });
    add(Cmd_Quelt3D_requestContext3D{}, [](auto& c) { c.context3DRenderMode = 3, c.profile = 2; });
    add(Cmd_RectangleTexture3D_dispose{}, [](auto& c) { c.textureId = 7; });
    add(Cmd_RectangleTexture3D_upload{}, [](auto& c) { c.textureId = 7, c.srcformat = 1, c.srcw = 100; });
    add(Cmd_Texture3D_dispose{}, [](auto& c) { c.textureId = 5; });
    // The format stays 6 while the compressed format varies. -1 is the field's default, so that
    // case prints like an upload which never set it.
    for (std::int32_t compressed : {16, -1, 0, 99})
        add(Cmd_Texture3D_upload{}, [compressed](auto& c) {
            c.textureId = 5, c.format = 6, c.srccompressedformat = compressed, c.miplevel = 2;
        });
    // A different format with srccompressedformat left at -1.
    add(Cmd_Texture3D_upload{}, [](auto& c) { c.textureId = 5, c.format = 7; });
    add(Cmd_Texture3D_beginFullUpload{}, [](auto& c) { c.textureId = 5; });
    add(Cmd_Texture3D_endFullUpload{}, [](auto& c) { c.textureId = 5; });
    add(Cmd_VertexBuffer3D_dispose{}, [](auto& c) { c.vertexBufferId = 2; });
    // The vertex buffer's id is held in contextId here and in vertexBufferId in the double form;
    // both are 2, the buffer created above. Its 5 values of 32 bits per vertex give the 20 bytes.
    add(Cmd_VertexBuffer3D_upload{},
        [](auto& c) { c.contextId = 2, c.bytesPerVertex = 20, c.startVertex = 4, c.numVertices = 24; });
    add(Cmd_VertexBuffer3D_uploadDouble{}, [](auto& c) { c.vertexBufferId = 2, c.startVertex = 0, c.numVertices = 8; });
    return commands;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps line endings as they are, so the golden file must use the bare '\n' that
    // the test writes. If the file cannot be opened the result is an empty string, and the
    // comparison fails instead of throwing.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CommandText, BothFormsOfEveryCommandMatchTheGoldenFile)
{
    std::ostringstream text;
    // Indexed by type number without a range check, so types must lie between 0 and 44. A new
    // command type needs a longer vector and a higher count below.
    std::vector<bool> typesSeen(45);
    for (const auto& command : sampleCommands()) {
        typesSeen[std::size_t(command->getType())] = true;
        // Each command gives two lines, both starting with its type number and a tab: first the
        // streamed form, then the one from dump with true.
        text << int(command->getType()) << '\t' << *command << '\n';
        text << int(command->getType()) << '\t';
        command->dump(text, true);
        text << '\n';
    }
    // Variants of a command set the same slot, so this counts distinct types and fails if one has
    // no sample.
    EXPECT_EQ(std::count(typesSeen.begin(), typesSeen.end(), true), 45);
    // The macro must expand to a string literal, because it is joined to the file name at compile
    // time.
    EXPECT_EQ(text.str(), readFile(QUELT3D_COMMAND_FIXTURES "/command_text.txt"));
}

TEST(CommandModel, DefaultsTypesSizesAndCopiesThatShareBuffers)
{
    Cmd_Texture3D_upload upload;
    EXPECT_EQ(upload.srccompressedformat, -1);
    EXPECT_EQ(upload.getType(), Cmd_Texture3D_upload::type);
    // Pins two type numbers. A type inserted before them would shift them, along with the numbers
    // that start the golden file's lines.
    EXPECT_EQ(int(Cmd_Program3D_upload::type), 33);
    EXPECT_EQ(int(Cmd_Quelt3D_requestContext3D::type), 35);

    auto* program = new Cmd_Program3D_upload;
    // The command takes over the array, which is why the test does not delete it. The bytes are
    // left unset because just pointers and sizes are compared.
    program->vertexProgramAssign(new std::uint8_t[120], 120);
    program->fragmentProgramAssign(new std::uint8_t[80], 80);
    // The sum of both buffers, 120 + 80.
    EXPECT_EQ(program->getDataSize(), 200);
    EXPECT_EQ(Cmd_Context3D_createTexture().getDataSize(), 0);

    // A placement copy shares the buffers until the copier gives it its own.
    alignas(Cmd_Program3D_upload) unsigned char memory[sizeof(Cmd_Program3D_upload)];
    // cloneInto writes into memory supplied by the caller, so objectSize must report the size of
    // the concrete command, not that of Command3D.
    ASSERT_EQ(program->objectSize(), sizeof memory);
    Command3D* copy = program->cloneInto(memory);
    auto* copied = static_cast<Cmd_Program3D_upload*>(copy);
    EXPECT_EQ(copied->vertexProgram, program->vertexProgram);
    EXPECT_EQ(copy->getDataSize(), 200);
    // Both shared pointers must be replaced before the copy is destroyed, or the copy and the
    // original would release the same arrays. A null buffer of length 0 is enough for that.
    copied->vertexProgramAssign(new std::uint8_t[4], 4);
    copied->fragmentProgramAssign(nullptr, 0);
    // The copy lives in a local array, so its destructor is called by hand and nothing is deleted.
    // The original still holds its own two buffers and frees them afterwards.
    copy->~Command3D();
    delete program;
}

}
}
