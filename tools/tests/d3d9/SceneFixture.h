// Scenes for the device driver and its OpenGL oracle: meshes, shaders in both languages, textures, and the
// comparison of two targets.
#pragma once

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/shader/tests/Assembler.h"
#include "tools/tests/d3d9/PictureHashes.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace d3d9sw::scenetest {

using telemetry::testing::DumpOutcome;
using telemetry::testing::runProgram;

inline std::filesystem::path folder() { return std::filesystem::temp_directory_path(); }

inline void writeBytes(const std::string& name, const void* data, std::size_t size)
{
    std::ofstream(folder() / name, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

template <class T>
void writeVector(const std::string& name, const std::vector<T>& values)
{
    writeBytes(name, values.data(), values.size() * sizeof(T));
}

// A shader both ways: assembly for the device (written as NAME.tok) and GLSL for the oracle (NAME.glsl).
inline void writeShader(const std::string& name, const std::string& assembly, const std::string& glsl)
{
    std::string errors;
    const std::vector<std::uint32_t> tokens = testing::assemble(assembly, &errors);
    ASSERT_FALSE(tokens.empty()) << errors;
    writeVector(name + ".tok", tokens);
    std::ofstream(folder() / (name + ".glsl")) << "#version 450 core\n" << glsl;
}

// Vertices of a position and one four-component attribute; triangles added by index.
//
// OpenGL breaks ties of edges through pixel centres its own way once its origin is at the top, so positions are
// moved right and down by a quarter of a pixel of a `width` x `height` viewport: no edge of the scenes then meets a
// centre, and the oracle sees what the device sees.
struct Mesh {
    Mesh(float width, float height) : nudgeX(0.5f / width), nudgeY(0.5f / height) {}

    float nudgeX;
    float nudgeY;
    std::vector<float> vertices;  // x y z w, then a b c d
    std::vector<std::uint16_t> indices;

    std::uint16_t vertex(std::array<float, 4> position, const std::array<float, 4>& attribute)
    {
        position[0] += nudgeX * position[3];
        position[1] -= nudgeY * position[3];
        vertices.insert(vertices.end(), position.begin(), position.end());
        vertices.insert(vertices.end(), attribute.begin(), attribute.end());
        return std::uint16_t(vertices.size() / 8 - 1);
    }
    // A rectangle in clip space at depth z, its attribute the same at every corner; returns the first index.
    std::size_t rectangle(float x0, float y0, float x1, float y1, float z, const std::array<float, 4>& attribute)
    {
        return quad({x0, y0, z, 1}, {x1, y0, z, 1}, {x0, y1, z, 1}, {x1, y1, z, 1}, attribute, attribute, attribute,
                    attribute);
    }
    // Two triangles, clockwise on the screen when a is top left, b top right, c bottom left, d bottom right.
    std::size_t quad(const std::array<float, 4>& a, const std::array<float, 4>& b, const std::array<float, 4>& c,
                     const std::array<float, 4>& d, const std::array<float, 4>& ta, const std::array<float, 4>& tb,
                     const std::array<float, 4>& tc, const std::array<float, 4>& td)
    {
        const std::size_t first = indices.size();
        const std::uint16_t ia = vertex(a, ta), ib = vertex(b, tb), ic = vertex(c, tc), id = vertex(d, td);
        indices.insert(indices.end(), {ia, ib, ic, ic, ib, id});
        return first;
    }
    std::size_t vertexCount() const { return vertices.size() / 8; }

    // Writes the stream and the indices and returns the scene lines that set them.
    std::string lines(const std::string& name) const
    {
        writeVector(name + ".vb", vertices);
        writeVector(name + ".ib", indices);
        return "decl 0 0 FLOAT4 0 0 16 FLOAT4 1\nstream 0 32 " + name + ".vb\nindices 16 " + name + ".ib\n";
    }
    std::string draw(std::size_t first, std::size_t triangles) const
    {
        return "draw " + std::to_string(first) + " " + std::to_string(triangles) + " " +
               std::to_string(vertexCount()) + "\n";
    }
};

// The common shaders: positions through, the attribute as texture coordinate 0; the pixel shaders write it, or
// sample stage 0 (2D or cube) with it.
inline void writeCommonShaders()
{
    writeShader("through", "vs_2_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\nmov oPos, v0\nmov oT0, v1\n",
                "layout(location = 0) in vec4 a0;\nlayout(location = 1) in vec4 a1;\nout vec4 t0;\n"
                "void main() { gl_Position = a0; t0 = a1; }\n");
    writeShader("colour", "ps_2_0\ndcl t0\nmov oC0, t0\n",
                "in vec4 t0;\nlayout(location = 0) out vec4 oC0;\nvoid main() { oC0 = t0; }\n");
    writeShader("texture", "ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n",
                "in vec4 t0;\nlayout(binding = 0) uniform sampler2D s0;\nlayout(location = 0) out vec4 oC0;\n"
                "void main() { oC0 = texture(s0, t0.xy); }\n");
    writeShader("cube", "ps_2_0\ndcl t0\ndcl_cube s0\ntexld r0, t0, s0\nmov oC0, r0\n",
                "in vec4 t0;\nlayout(binding = 0) uniform samplerCube s0;\nlayout(location = 0) out vec4 oC0;\n"
                "void main() { oC0 = texture(s0, t0.xyz); }\n");
}

// The scene for one of the drivers: "vs NAME" and "ps NAME" name the token or the GLSL file.
inline std::string sceneFor(const std::string& scene, const std::string& extension)
{
    std::string out;
    std::size_t start = 0;
    while (start < scene.size()) {
        std::size_t end = scene.find('\n', start);
        if (end == std::string::npos)
            end = scene.size();
        std::string line = scene.substr(start, end - start);
        if (line.rfind("vs ", 0) == 0 || line.rfind("ps ", 0) == 0)
            line += extension;
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

// A target's texels as float channels, whatever the file's format.
struct Picture {
    std::vector<Float4> texels;
};

inline std::vector<std::uint8_t> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline Picture readPicture(const std::filesystem::path& path, D3DFORMAT format, UINT width, UINT height)
{
    Picture picture;
    std::vector<std::uint8_t> bytes;
    if (format == D3DFMT_A8R8G8B8) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return picture;
        image.format = PNG_FORMAT_BGRA;
        bytes.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
            return picture;
    } else {
        bytes = readAll(path);
    }
    const std::uint64_t texel = formatInfo(format).blockBytes;
    if (bytes.size() != texel * width * height)
        return picture;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            picture.texels.push_back(fetchTexel(format, bytes.data(), texel * width, x, y));
    return picture;
}

// The step of each channel of a format: 1/255 for float and 8-bit channels, the channel's own step for narrower ones.
inline Float4 channelSteps(D3DFORMAT format)
{
    if (format == D3DFMT_R5G6B5)
        return {31, 63, 31, 255};
    if (format == D3DFMT_A4R4G4B4)
        return {15, 15, 15, 15};
    return {255, 255, 255, 255};
}

// Pictures pass when at most 0.1 % of the pixels differ by more than 2 steps in a channel.
inline void expectAlike(const std::string& name, const Picture& a, const Picture& b, D3DFORMAT format, UINT width,
                        UINT height)
{
    ASSERT_EQ(a.texels.size(), std::size_t(width) * height) << name;
    ASSERT_EQ(b.texels.size(), a.texels.size()) << name;
    const Float4 steps = channelSteps(format);
    std::size_t differing = 0;
    std::string first;
    for (std::size_t i = 0; i < a.texels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a.texels[i][c] - b.texels[i][c]) * steps[c] <= 2.0f)) {
                if (differing++ == 0)
                    first = "first at " + std::to_string(i % width) + "," + std::to_string(i / width) + " channel " +
                            std::to_string(c) + ": " + std::to_string(a.texels[i][c]) + " vs " +
                            std::to_string(b.texels[i][c]);
                break;
            }
    EXPECT_LE(differing * 1000, a.texels.size()) << name << ": " << differing << " pixels differ, " << first;
}

// A developer may keep the scenes and pictures of the temporary folder to look at.
inline void keepSceneFiles()
{
    if (const char* keep = std::getenv("SCENE_TEST_KEEP"))
        std::filesystem::copy(folder(), keep,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

#ifdef D3D9SW_SCENE
// Runs a scene through both drivers and compares their targets; then the device's picture on any number of
// threads with the one whose hash is `hash`.
inline void expectLikeTheOracle(const std::string& name, const std::string& scene, D3DFORMAT format, UINT width,
                                UINT height, std::uint64_t hash)
{
    std::ofstream(folder() / (name + ".d3d9.scene")) << sceneFor(scene, ".tok");
    std::ofstream(folder() / (name + ".gl.scene")) << sceneFor(scene, ".glsl");
    const std::filesystem::path ours = folder() / (name + ".d3d9.out"), theirs = folder() / (name + ".gl.out");
    const DumpOutcome device = runProgram(D3D9SW_SCENE, {(folder() / (name + ".d3d9.scene")).string(), ours.string()});
    const DumpOutcome oracle = runProgram(GL_SCENE, {(folder() / (name + ".gl.scene")).string(), theirs.string()});
    keepSceneFiles();
    ASSERT_EQ(device.status, 0) << device.err;
    ASSERT_EQ(oracle.status, 0) << oracle.err;
    expectAlike(name, readPicture(ours, format, width, height), readPicture(theirs, format, width, height), format,
                width, height);
    expectTheSamePictureOnAnyThreads(name, D3D9SW_SCENE, [&](const std::filesystem::path& out) {
        return std::vector<std::string>{(folder() / (name + ".d3d9.scene")).string(), out.string()};
    }, hash);
}
#endif

}
