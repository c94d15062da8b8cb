// A capture of a small drawn scene: a quad over the middle of a 32x32 back buffer, cleared and drawn once a frame.
#pragma once

#include "quelt3d/commands/Commands.h"
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "quelt3d/shaders/VuldFormat.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace telemetry::testing {

using namespace quelt3d::commands;
using quelt3d::testing::CaptureWriter;

// The scene's colours: the clear of frame f and the quad's.
inline std::array<float, 4> clearColour(int frame) { return {float(frame % 4) / 3.0f, 0, 1, 1}; }
constexpr std::array<float, 4> quadColour = {0, 1, 0.5f, 1};

// A 32x32 back buffer (command 1), the quad's program (2 to 4, program 1 uploaded by 3) and buffers (5 to 10), then
// `frames` frames of a clear, a draw of the quad over the middle and a present, each frame 16 ms after the last. The
// setup is frame 1 as scripts number frames, so the scene's frame f (from 0) is frame f + 2 there. The scene follows
// what `capture` already holds (a runtime's reports before its first 3D call).
inline CaptureWriter quadScene(int frames, CaptureWriter capture = CaptureWriter())
{
    capture.call<Cmd_Context3D_configureBackBuffer>([](Cmd_Context3D_configureBackBuffer& c) {
        c.width = 32, c.height = 32, c.enableDepthAndStencil = true;
    });
    const std::vector<uint8_t> vertex =
        quelt3d::testing::vuldProgram(quelt3d::shaders::vertexProgram, "mov op, va0\nmov v0, va1\n");
    const std::vector<uint8_t> fragment = quelt3d::testing::vuldProgram(quelt3d::shaders::fragmentProgram, "mov oc, v0\n");
    capture.call<Cmd_Context3D_createProgram>([](Cmd_Context3D_createProgram& c) { c.resultId = 1; });
    capture.call<Cmd_Program3D_upload>([&](Cmd_Program3D_upload& c) {
        c.programId = 1;
        c.vertexProgramAssign(quelt3d::testing::payloadCopy(vertex), quelt3d::testing::payloadSize(vertex));
        c.fragmentProgramAssign(quelt3d::testing::payloadCopy(fragment), quelt3d::testing::payloadSize(fragment));
    });
    capture.call<Cmd_Context3D_setProgram>([](Cmd_Context3D_setProgram& c) { c.program = 1; });
    std::vector<float> vertices;
    for (const auto& [x, y] : {std::pair(-0.5f, 0.5f), {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}}) {
        vertices.insert(vertices.end(), {x, y, 0.5f, 1});
        vertices.insert(vertices.end(), quadColour.begin(), quadColour.end());
    }
    capture.call<Cmd_Context3D_createVertexBuffer>([](Cmd_Context3D_createVertexBuffer& c) {
        c.resultId = 1, c.numVertices = 4, c.data32PerVertex = 8;
    });
    capture.call<Cmd_VertexBuffer3D_upload>([&](Cmd_VertexBuffer3D_upload& c) {
        c.contextId = 1, c.bytesPerVertex = 32, c.numVertices = 4;
        c.srcAssign(quelt3d::testing::payloadCopy(vertices), quelt3d::testing::payloadSize(vertices));
    });
    for (int32_t index = 0; index < 2; ++index)
        capture.call<Cmd_Context3D_setVertexBufferAt>([&](Cmd_Context3D_setVertexBufferAt& c) {
            c.index = index, c.buffer = 1, c.bufferOffset = index * 4, c.format = 64;
        });
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    capture.call<Cmd_Context3D_createIndexBuffer>([](Cmd_Context3D_createIndexBuffer& c) {
        c.resultId = 1, c.numIndices = 6;
    });
    capture.call<Cmd_IndexBuffer3D_upload16>([&](Cmd_IndexBuffer3D_upload16& c) {
        c.indexBufferId = 1, c.count = 6;
        c.sourceAssign(quelt3d::testing::payloadCopy(indices), quelt3d::testing::payloadSize(indices));
    });
    for (int frame = 0; frame < frames; ++frame) {
        const std::array<float, 4> colour = clearColour(frame);
        capture.frameStart();
        capture.call<Cmd_Context3D_clear>([&](Cmd_Context3D_clear& c) {
            c.red = colour[0], c.green = colour[1], c.blue = colour[2], c.alpha = colour[3], c.depth = 1, c.mask = 7;
        });
        capture.call<Cmd_Context3D_drawTriangles>([](Cmd_Context3D_drawTriangles& c) {
            c.indexBufferId = 1, c.numTriangles = 2;
        });
        capture.call<Cmd_Context3D_present>([](Cmd_Context3D_present&) {});
    }
    return capture;
}

// Commands of the quad scene before its frames, and the first command of frame f (from 0).
constexpr uint32_t quadSetupCommands = 10;
constexpr uint32_t quadFrameStart(int frame) { return quadSetupCommands + 1 + uint32_t(frame) * 3; }

}
