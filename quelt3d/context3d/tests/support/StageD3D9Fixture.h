// A Direct3D 9 render stage over the software device, with resources owned by the test and a one-triangle scene.
#pragma once

#include "platform/d3d9/TestHooks.h"
#include "quelt3d/context3d/Direct3DDevice9WrapperImpl.h"
#include "quelt3d/context3d/ProgramD3D9.h"
#include "quelt3d/context3d/RenderStageD3D9.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "quelt3d/shaders/tests/TestPrograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quelt3d::Context3D::testing {

// Releases the test's reference of a resource.
struct ReleaseResource {
    void operator()(Resource* resource) const { resource->release(); }
};
template <class R>
using Owned = std::unique_ptr<R, ReleaseResource>;

constexpr std::int32_t float3 = 48;
constexpr std::int32_t bytes4 = 65;

struct StageD3D9Fixture : ::testing::Test {
    ~StageD3D9Fixture() override { d3d9sw::resetTestHooks(); }

    // A stage made under `hooks` (calls logged), initialised.
    void makeStage(d3d9sw::TestHooks hooks = {})
    {
        hooks.logCalls = true;
        d3d9sw::setTestHooks(hooks);
        stage = std::make_unique<RenderStageD3D9>(std::make_unique<Direct3DDevice9WrapperImpl>());
        initialized = stage->initialize();
    }

    Owned<Program> program(const std::string& vertex, const std::string& fragment)
    {
        Owned<Program> made(stage->createProgram());
        const auto v = shaders::testing::assembled(vertex, shaders::vertexProgram);
        const auto f = shaders::testing::assembled(fragment, shaders::fragmentProgram);
        EXPECT_TRUE(made->upload(v.data(), std::int32_t(v.size()), f.data(), std::int32_t(f.size())));
        return made;
    }

    // One triangle over the whole target: position (FLOAT_3) and a colour of four bytes (BYTES_4).
    void setUpTriangle(const std::uint8_t colour[4])
    {
        triangleProgram = program("mov op, va0\nmov v0, va1", "mov oc, v0");
        vertices.reset(stage->createVertexBuffer(3, 4));
        const float positions[3][3] = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
        std::uint8_t data[3][16];
        for (int i = 0; i < 3; ++i) {
            std::memcpy(data[i], positions[i], 12);
            std::memcpy(data[i] + 12, colour, 4);
        }
        ASSERT_TRUE(vertices->upload(&data[0][0], 0, 3));
        indices.reset(stage->createIndexBuffer(3));
        const std::uint16_t triangle[3] = {0, 1, 2};
        ASSERT_TRUE(indices->upload16(triangle, 0, 3));
        stage->setProgram(triangleProgram.get());
        stage->setVertexBufferAt(0, vertices.get(), 0, float3, OnError::raise);
        stage->setVertexBufferAt(1, vertices.get(), 3, bytes4, OnError::raise);
    }

    // A stage with a cleared 64 x 64 back buffer and the triangle of `colour` set up.
    void makeClearedStage(bool depthAndStencil, const std::uint8_t colour[4])
    {
        makeStage();
        ASSERT_TRUE(stage->configureBackBuffer(64, 64, 0, depthAndStencil, 1.0f));
        setUpTriangle(colour);
        ASSERT_TRUE(stage->clear(0, 0, 0, 1, 1, 0, 7));
    }

    // Draws the triangle and expects each of `calls` once among the calls the draw made.
    void expectDrawCalls(const std::vector<const char*>& calls, const std::string& name)
    {
        d3d9sw::takeCallLog();
        ASSERT_TRUE(stage->drawTriangles(indices.get(), 0, 1)) << name;
        const std::vector<std::string> log = d3d9sw::takeCallLog();
        for (const char* call : calls)
            EXPECT_EQ(countCalls(log, call), 1u) << name << ": " << call;
    }

    // After setUpTriangle: clears the back buffer and draws the triangle sampling `texture` on sampler 0 with
    // `samplerFlags`; the calls the draw made.
    std::vector<std::string> drawSampling(BaseTexture& texture, const std::string& samplerFlags)
    {
        sampling = program("mov op, va0\nmov v0, va1", "tex ft0, v0, fs0 <" + samplerFlags + ">\nmov oc, ft0");
        stage->setProgram(sampling.get());
        stage->setTextureAt(0, &texture, OnError::raise);
        EXPECT_TRUE(stage->clear(0, 0, 0, 1, 1, 0, 1));
        d3d9sw::takeCallLog();
        EXPECT_TRUE(stage->drawTriangles(indices.get(), 0, 1));
        return d3d9sw::takeCallLog();
    }

    // The back buffer's pixels, blue, green, red, alpha, read into a canvas of 0xAB bytes, `stale` or not.
    std::vector<std::uint8_t> readBack(std::int32_t width, std::int32_t height, bool fromTexture = false,
        bool stale = false)
    {
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 0xAB);
        stage->readPixels(CanvasPixels{pixels.data(), width, height, std::int64_t(width) * 4, false, stale},
            fromTexture);
        return pixels;
    }

    static std::size_t countCalls(const std::vector<std::string>& log, const std::string& prefix)
    {
        return std::size_t(std::count_if(log.begin(), log.end(),
            [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; }));
    }

    std::unique_ptr<RenderStageD3D9> stage;
    bool initialized = false;
    Owned<Program> triangleProgram;
    Owned<Program> sampling;
    Owned<VertexBuffer> vertices;
    Owned<IndexBuffer> indices;
};

}
