// Test helpers: commands filled in place, their payloads, replaying them and reading what a context shows.
#pragma once

#include "quelt3d/ReplayContext.h"
#include "quelt3d/commands/Commands.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/tests/TestPrograms.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quelt3d::commands::testing {

constexpr std::int32_t float2 = 32;
constexpr std::int32_t float3 = 48;

// A payload the command owns (commands release theirs with delete[]).
template <class T>
std::uint8_t* payload(const std::vector<T>& values)
{
    auto* bytes = new std::uint8_t[values.size() * sizeof(T) + 1];
    if (!values.empty())
        std::memcpy(bytes, values.data(), values.size() * sizeof(T));
    return bytes;
}

template <class T>
std::int32_t byteCount(const std::vector<T>& values)
{
    return std::int32_t(values.size() * sizeof(T));
}

// The code the command raises, 0 when it raises none.
inline int replayed(Command3D& command, ReplayContext& context)
{
    try {
        command.replay(context);
    } catch (int code) {
        return code;
    }
    return 0;
}

// Recorded commands in order, replayed as a run is.
class Recording {
public:
    template <class C>
    Recording& add(const std::function<void(C&)>& fill = {})
    {
        auto command = std::make_unique<C>();
        if (fill)
            fill(*command);
        commands_.push_back(std::move(command));
        return *this;
    }

    // Replays every command; the first code raised, with the failing command's index.
    std::pair<int, std::size_t> replayInto(ReplayContext& context) const
    {
        for (std::size_t i = 0; i < commands_.size(); ++i)
            if (const int code = replayed(*commands_[i], context))
                return {code, i};
        return {0, commands_.size()};
    }

    const std::vector<std::unique_ptr<Command3D>>& commands() const { return commands_; }

private:
    std::vector<std::unique_ptr<Command3D>> commands_;
};

// Assembled programs as an upload command.
inline void fillProgram(
    Cmd_Program3D_upload& command, std::uint64_t id, const std::string& vertex, const std::string& fragment)
{
    const auto v = shaders::testing::assembled(vertex, shaders::vertexProgram);
    const auto f = shaders::testing::assembled(fragment, shaders::fragmentProgram);
    command.programId = id;
    command.vertexProgramAssign(payload(v), byteCount(v));
    command.fragmentProgramAssign(payload(f), byteCount(f));
}

// A cleared 64 x 64 back buffer and, ready to draw with index buffer 1, a white triangle with corners at
// (-0.5, -0.5), (0.5, -0.5) and (0, 0.5): program 1, vertex buffer 1 and index buffer 1.
inline Recording& addTriangleScene(Recording& scene)
{
    return scene.add<Cmd_Context3D_configureBackBuffer>([](auto& c) { c.width = c.height = 64; })
        .add<Cmd_Context3D_createProgram>([](auto& c) { c.resultId = 1; })
        .add<Cmd_Program3D_upload>([](auto& c) { fillProgram(c, 1, "mov op, va0", "mov oc, fc0"); })
        .add<Cmd_Context3D_createVertexBuffer>(
            [](auto& c) { c.resultId = 1, c.numVertices = 3, c.data32PerVertex = 3; })
        .add<Cmd_VertexBuffer3D_upload>([](auto& c) {
            const std::vector<float> corners{-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0};
            c.contextId = 1, c.bytesPerVertex = 12, c.numVertices = 3;
            c.srcAssign(payload(corners), byteCount(corners));
        })
        .add<Cmd_Context3D_createIndexBuffer>([](auto& c) { c.resultId = 1, c.numIndices = 3; })
        .add<Cmd_IndexBuffer3D_upload16>([](auto& c) {
            const std::vector<std::uint16_t> triangle{0, 1, 2};
            c.indexBufferId = 1, c.count = 3;
            c.sourceAssign(payload(triangle), byteCount(triangle));
        })
        .add<Cmd_Context3D_setProgram>([](auto& c) { c.program = 1; })
        .add<Cmd_Context3D_setProgramConstants>([](auto& c) {
            const std::vector<float> white{1, 1, 1, 1};
            c.programType = 1, c.numRegisters = 1;
            c.dataAssign(payload(white), byteCount(white));
        })
        .add<Cmd_Context3D_setVertexBufferAt>([](auto& c) { c.buffer = 1, c.format = float3; })
        .add<Cmd_Context3D_clear>([](auto& c) { c.alpha = 1, c.mask = 7; });
}

// A 32-bit pixel of the canvas: blue, green, red, alpha.
struct Pixel {
    std::uint8_t b, g, r, a;
};

inline Pixel pixelAt(ReplayCanvas& canvas, std::int32_t x, std::int32_t y)
{
    canvas.lockBeforeReading();
    const std::uint8_t* at = canvas.getData() + y * canvas.getBytesPerRow() + x * 4;
    const Pixel pixel{at[0], at[1], at[2], at[3]};
    canvas.unlockAfterReading();
    return pixel;
}

}
