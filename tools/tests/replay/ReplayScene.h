// A scene written twice: as a capture of recorded 3D calls for quelt3d-replay, and as a scene script with GLSL
// for the llvmpipe oracle gl-scene. The oracle binds every texture at stage 0 when it is made.
#pragma once

#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "quelt3d/shaders/VuldFormat.h"
#include "tools/tests/d3d9/SceneFixture.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace replaytest {

using namespace quelt3d::commands;
using d3d9sw::scenetest::folder;
using d3d9sw::scenetest::Mesh;
using d3d9sw::scenetest::writeVector;

constexpr std::int32_t kFloat4 = 64;  // the vertex buffer format of four floats
constexpr std::int32_t kBgra = 1, kHalfFloats = 2, kDxt1 = 6, kDxt5 = 8;  // texture formats
constexpr std::int32_t kZero = 0, kOne = 1, kSourceAlpha = 3, kOneMinusSourceAlpha = 4;  // blend factors
constexpr std::int32_t kAlways = 0, kEqual = 4;  // compare modes
constexpr std::int32_t kFrontAndBack = 3, kSet = 7;  // a triangle face and a stencil action
constexpr std::int32_t kFragmentProgram = 1;  // a program type
constexpr std::uint32_t kHalfPixelRegister = 255;

// How a fragment program samples stage 0, in both languages.
struct Sampling {
    const char* dimension = "2d";  // 2d or cube
    const char* readMode = "rgba";  // rgba, dxt1 or dxt5
    const char* filter = "nearest";  // nearest or linear
    const char* mip = "mipnone";  // mipnone, mipnearest or miplinear
    const char* wrap = "clamp";  // clamp or repeat
};

class ReplayScene {
public:
    // A back buffer of width x height, with depth and stencil when asked; the oracle sets the stage's defaults.
    ReplayScene(std::string name, std::int32_t width, std::int32_t height, bool depthAndStencil)
        : name_(std::move(name)), backBufferDepth_(depthAndStencil), targetDepth_(depthAndStencil)
    {
        call<Cmd_Context3D_configureBackBuffer>(
            [&](Cmd_Context3D_configureBackBuffer& c) {
                c.width = width, c.height = height, c.enableDepthAndStencil = depthAndStencil;
            },
            "target " + std::to_string(width) + " " + std::to_string(height) + " A8R8G8B8" +
                (depthAndStencil ? " depth\nrs ZENABLE TRUE\nrs ZFUNC LESS\nrs ZWRITEENABLE TRUE\n"
                                 : "\nrs ZENABLE FALSE\n") +
                "rs CULLMODE NONE\n" + halfPixel(width, height));
    }

    // A recorded call and the oracle lines that do the same.
    template <class Call, class Fill>
    ReplayScene& call(Fill&& fill, const std::string& lines = "")
    {
        capture_.call<Call>(fill);
        oracle_ += lines;
        return *this;
    }

    ReplayScene& clear(const std::array<float, 4>& rgba, float depth = 1, std::int32_t stencil = 0,
                       std::uint32_t mask = 7)
    {
        // A target without depth and stencil clears its colour only.
        std::string flags = "TARGET";
        if ((mask & 2) && targetDepth_)
            flags += "|ZBUFFER";
        if ((mask & 4) && targetDepth_)
            flags += "|STENCIL";
        char argb[16];
        std::snprintf(argb, sizeof argb, "0x%02X%02X%02X%02X", byte(rgba[3]), byte(rgba[0]), byte(rgba[1]),
                      byte(rgba[2]));
        return call<Cmd_Context3D_clear>(
            [&](Cmd_Context3D_clear& c) {
                c.red = rgba[0], c.green = rgba[1], c.blue = rgba[2], c.alpha = rgba[3], c.depth = depth;
                c.stencil = stencil, c.mask = mask;
            },
            "clear " + flags + " " + argb + " " + std::to_string(depth) + " " + std::to_string(stencil) + "\n");
    }

    // A program made, uploaded and set: positions through (va0) and one attribute (va1) as v0, with the fragment
    // program in both languages; `glsl` is the body of main, which reads t0 and writes oC0.
    ReplayScene& program(std::uint64_t id, const std::string& vuldFragment, const std::string& glsl,
                         const std::string& oracleLines = "", const std::string& glslSampler = "")
    {
        const std::string file = name_ + ".p" + std::to_string(id);
        std::ofstream(folder() / (file + ".vs.glsl"))
            << "#version 450 core\nlayout(location = 0) in vec4 a0;\nlayout(location = 1) in vec4 a1;\n"
               "uniform vec4 vc[256];\nout vec4 t0;\n"
               "void main() { gl_Position = a0 + vec4(vc[255].xy * a0.w, 0, 0); t0 = a1; }\n";
        std::ofstream(folder() / (file + ".fs.glsl"))
            << "#version 450 core\nin vec4 t0;\n"
            << glslSampler << "uniform vec4 pc[224];\nlayout(location = 0) out vec4 oC0;\nvoid main() { " << glsl
            << " }\n";
        const std::vector<std::uint8_t> vertex =
            quelt3d::testing::vuldProgram(quelt3d::shaders::vertexProgram, vertexProgram_);
        const std::vector<std::uint8_t> fragment =
            quelt3d::testing::vuldProgram(quelt3d::shaders::fragmentProgram, vuldFragment);
        capture_.call<Cmd_Context3D_createProgram>([&](Cmd_Context3D_createProgram& c) { c.resultId = id; });
        capture_.call<Cmd_Program3D_upload>([&](Cmd_Program3D_upload& c) {
            c.programId = id;
            c.vertexProgramAssign(quelt3d::testing::payloadCopy(vertex), quelt3d::testing::payloadSize(vertex));
            c.fragmentProgramAssign(quelt3d::testing::payloadCopy(fragment), quelt3d::testing::payloadSize(fragment));
        });
        return call<Cmd_Context3D_setProgram>([&](Cmd_Context3D_setProgram& c) { c.program = id; },
                                              "vs " + file + ".vs.glsl\nps " + file + ".fs.glsl\n" + oracleLines);
    }

    // The Vuld vertex program of the programs made from now on (in the capture only: the oracle's stays).
    ReplayScene& vertexProgram(std::string text)
    {
        vertexProgram_ = std::move(text);
        return *this;
    }

    // A program that writes v0.
    ReplayScene& colourProgram(std::uint64_t id) { return program(id, "mov oc, v0\n", "oC0 = t0;"); }

    // A program that writes what stage 0 gives at v0, its sampler states set on the oracle's stage 0.
    ReplayScene& samplingProgram(std::uint64_t id, const Sampling& s, const std::string& vuldAfter = "mov oc, ft0\n",
                                 const std::string& glslAfter = "oC0 = r0;")
    {
        const bool cube = std::string(s.dimension) == "cube";
        const std::string vuld = std::string("tex ft0, v0, fs0 <") + s.dimension + ", " + s.readMode + ", " + s.filter +
                                 ", " + s.mip + ", " + s.wrap + ">\n" + vuldAfter;
        const std::string glsl =
            std::string("vec4 r0 = texture(s0, ") + (cube ? "t0.xyz" : "t0.xy") + "); " + glslAfter;
        const std::string filter = std::string(s.filter) == "linear" ? "LINEAR" : "POINT";
        const std::string mip = std::string(s.mip) == "mipnone"      ? "NONE"
                                : std::string(s.mip) == "mipnearest" ? "POINT"
                                                                     : "LINEAR";
        const std::string wrap = std::string(s.wrap) == "clamp" ? "CLAMP" : "WRAP";
        return program(id, vuld, glsl,
                       "ss 0 MINFILTER " + filter + "\nss 0 MAGFILTER " + filter + "\nss 0 MIPFILTER " + mip +
                           "\nss 0 ADDRESSU " + wrap + "\nss 0 ADDRESSV " + wrap + "\nss 0 ADDRESSW " + wrap + "\n",
                       std::string("layout(binding = 0) uniform ") + (cube ? "samplerCube" : "sampler2D") + " s0;\n");
    }

    // The mesh's vertices in a buffer of 8 floats a vertex read as va0 and va1, its indices in a 16-bit buffer.
    ReplayScene& mesh(const Mesh& mesh, std::uint64_t vertexBuffer, std::uint64_t indexBuffer)
    {
        vertices(vertexBuffer, mesh.vertices);
        capture_.call<Cmd_Context3D_createIndexBuffer>([&](Cmd_Context3D_createIndexBuffer& c) {
            c.resultId = indexBuffer, c.numIndices = std::int32_t(mesh.indices.size());
        });
        capture_.call<Cmd_IndexBuffer3D_upload16>([&](Cmd_IndexBuffer3D_upload16& c) {
            c.indexBufferId = indexBuffer, c.count = std::int32_t(mesh.indices.size());
            c.sourceAssign(quelt3d::testing::payloadCopy(mesh.indices), quelt3d::testing::payloadSize(mesh.indices));
        });
        oracle_ += mesh.lines(name_ + ".mesh" + std::to_string(indexBuffer));
        return *this;
    }

    // Vertices of 8 floats in a new buffer, set as va0 and va1.
    ReplayScene& vertices(std::uint64_t id, const std::vector<float>& floats)
    {
        const std::int32_t count = std::int32_t(floats.size() / 8);
        capture_.call<Cmd_Context3D_createVertexBuffer>([&](Cmd_Context3D_createVertexBuffer& c) {
            c.resultId = id, c.numVertices = count, c.data32PerVertex = 8;
        });
        capture_.call<Cmd_VertexBuffer3D_upload>([&](Cmd_VertexBuffer3D_upload& c) {
            c.contextId = id, c.bytesPerVertex = 32, c.numVertices = std::uint32_t(count);
            c.srcAssign(quelt3d::testing::payloadCopy(floats), quelt3d::testing::payloadSize(floats));
        });
        for (std::int32_t index = 0; index < 2; ++index)
            capture_.call<Cmd_Context3D_setVertexBufferAt>([&](Cmd_Context3D_setVertexBufferAt& c) {
                c.index = index, c.buffer = id, c.bufferOffset = index * 4, c.format = kFloat4;
            });
        return *this;
    }

    ReplayScene& draw(std::uint64_t indexBuffer, std::size_t firstIndex, std::size_t triangles, std::size_t vertexCount)
    {
        return call<Cmd_Context3D_drawTriangles>(
            [&](Cmd_Context3D_drawTriangles& c) {
                c.indexBufferId = indexBuffer, c.firstIndex = std::int32_t(firstIndex);
                c.numTriangles = std::int32_t(triangles);
            },
            "draw " + std::to_string(firstIndex) + " " + std::to_string(triangles) + " " + std::to_string(vertexCount) +
                "\n");
    }

    ReplayScene& draw(std::uint64_t indexBuffer, const Mesh& mesh, std::size_t firstIndex, std::size_t triangles)
    {
        return draw(indexBuffer, firstIndex, triangles, mesh.vertexCount());
    }

    // A 2D texture (or a cube, faces first) of `levels` levels whose bytes, in the recorded format, follow each
    // other level by level; `oracleFormat` names the same texels for the oracle, whose copy is `oracleBytes`
    // when the oracle sees other bytes than the capture (decoded ones).
    struct TextureData {
        std::uint64_t id;
        bool cube;
        std::int32_t format;
        const char* oracleFormat;
        std::int32_t width;
        std::int32_t height;
        std::int32_t levels;
        bool renderTarget;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> oracleBytes = {};
    };

    ReplayScene& texture(const TextureData& t)
    {
        createTexture(t);
        std::size_t at = 0;
        for (std::uint32_t face = 0; face < (t.cube ? 6u : 1u); ++face)
            for (std::int32_t level = 0; level < t.levels; ++level)
                at += upload(t, face, level, at);
        const std::string file = name_ + ".t" + std::to_string(t.id);
        writeVector(file, t.oracleBytes.empty() ? t.bytes : t.oracleBytes);
        oracle_ += std::string("texture 0 ") + (t.cube ? "cube " : "2d ") + t.oracleFormat + " " +
                   std::to_string(t.width) + " " + std::to_string(t.height) + " " + std::to_string(t.levels) + " " +
                   file + (t.renderTarget ? " rt\n" : "\n");
        return *this;
    }

    // Stage 0 samples texture `id` (0: none) in the capture; the oracle has it there already.
    ReplayScene& sample(std::uint64_t id)
    {
        return call<Cmd_Context3D_setTextureAt>([&](Cmd_Context3D_setTextureAt& c) { c.sampler = 0, c.texture = id; });
    }

    // Drawing goes into level 0 (face `face` of a cube) of texture `id`, the oracle's stage 0 texture.
    ReplayScene& renderTo(std::uint64_t id, std::int32_t width, std::int32_t height, int face = -1)
    {
        return call<Cmd_Context3D_setRenderToTexture>(
            [&](Cmd_Context3D_setRenderToTexture& c) {
                c.texture = id, c.surfaceSelector = std::uint32_t(face < 0 ? 0 : face);
                targetDepth_ = false;
            },
            "rendertarget 0 0" + (face < 0 ? std::string() : " " + std::to_string(face)) + "\n" +
                halfPixel(width, height));
    }

    ReplayScene& renderToBackBuffer(std::int32_t width, std::int32_t height)
    {
        targetDepth_ = backBufferDepth_;
        return call<Cmd_Context3D_setRenderToTexture>([](Cmd_Context3D_setRenderToTexture&) {},
                                                      "rendertarget main\n" + halfPixel(width, height));
    }

    std::uint64_t commands() const { return capture_.calls(); }
    quelt3d::testing::CaptureWriter& capture() { return capture_; }

    // Writes NAME.kvl and NAME.gl.scene into the temporary folder.
    void save() const
    {
        capture_.save((folder() / (name_ + ".kvl")).string());
        std::ofstream(folder() / (name_ + ".gl.scene")) << oracle_;
    }

private:
    static int byte(float channel) { return int(std::min(1.0f, std::max(0.0f, channel)) * 255.0f + 0.5f); }

    // The offset of half a pixel the render stage gives every vertex program, for the oracle's vertex shaders.
    static std::string halfPixel(std::int32_t width, std::int32_t height)
    {
        return "vsc " + std::to_string(kHalfPixelRegister) + " " + std::to_string(-1.0 / width) + " " +
               std::to_string(1.0 / height) + " 0 0\n";
    }

    void createTexture(const TextureData& t)
    {
        if (t.cube)
            capture_.call<Cmd_Context3D_createCubeTexture>([&](Cmd_Context3D_createCubeTexture& c) {
                c.resultId = t.id, c.size = t.width, c.format = t.format;
                c.optimizeForRenderToTexture = t.renderTarget;
            });
        else
            capture_.call<Cmd_Context3D_createTexture>([&](Cmd_Context3D_createTexture& c) {
                c.resultId = t.id, c.width = t.width, c.height = t.height, c.format = t.format;
                c.optimizeForRenderToTexture = t.renderTarget;
            });
    }

    // Uploads one level of one face from `at`; answers the bytes it took.
    std::size_t upload(const TextureData& t, std::uint32_t face, std::int32_t level, std::size_t at)
    {
        const std::int32_t width = std::max(1, t.width >> level), height = std::max(1, t.height >> level);
        // Compressed data comes in rows of 4x4 blocks of 8 bytes (16 with alpha); otherwise BGRA32 or half floats.
        const bool blocks = t.format == kDxt1 || t.format == kDxt5;
        const std::int32_t rowBytes =
            blocks ? (width + 3) / 4 * (t.format == kDxt5 ? 16 : 8) : width * (t.format == kHalfFloats ? 8 : 4);
        const std::size_t size = std::size_t(rowBytes) * std::size_t(blocks ? (height + 3) / 4 : height);
        const std::vector<std::uint8_t> bytes(t.bytes.begin() + std::ptrdiff_t(at),
                                              t.bytes.begin() + std::ptrdiff_t(at + size));
        const auto fill = [&](auto& c) {
            c.textureId = t.id, c.format = t.format, c.srcbytesperline = rowBytes, c.srcw = width, c.srch = height;
            c.miplevel = std::uint32_t(level);
            c.srcdataAssign(quelt3d::testing::payloadCopy(bytes), quelt3d::testing::payloadSize(bytes));
        };
        if (t.cube)
            capture_.call<Cmd_CubeTexture3D_upload>([&](Cmd_CubeTexture3D_upload& c) {
                fill(c);
                c.side = face;
            });
        else
            capture_.call<Cmd_Texture3D_upload>(fill);
        return size;
    }

    std::string name_;
    bool backBufferDepth_;
    bool targetDepth_;  // of the target drawn into
    quelt3d::testing::CaptureWriter capture_;
    std::string oracle_;
    std::string vertexProgram_ = "mov op, va0\nmov v0, va1\n";
};

}
