// HeavyFrame.cpp: a seeded heavy 1920x1080 frame as scene scripts for d3d9sw-scene and gl-scene.
#include "bench/support/HeavyFrame.h"

#include <mojoshader.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace threed::bench {

namespace {

// setupLines spells the target and texture sizes out as text, so a change to these sizes must be
// made there too.
constexpr int kWidth = HeavyFrame::width;
constexpr int kHeight = HeavyFrame::height;
constexpr int kDraws = HeavyFrame::draws;
constexpr int kOverdraw = 4;
constexpr int kTextureSize = HeavyFrame::textureSize;

// Fifteen instructions, two of them fetches from mip-mapped textures.
constexpr const char* kPixelAssembly = R"(ps_2_0
def c0, 0.5, 0.25, 2.0, 1.0
dcl t0
dcl t1
dcl_2d s0
dcl_2d s1
texld r0, t0, s0
texld r1, t1, s1
mul r2, r0, r1
mad r2, r2, c0.z, -c0.y
add r3, r0, r1
mul r3, r3, c0.x
max r2, r2, r3
min r2, r2, c0.w
dp3 r4.x, r2, c1
mul r4, r4.x, c2
add r2, r2, r4
mad r2, r2, c0.x, c0.y
mul r2, r2, c3
mov r2.w, t0.z
mov oC0, r2
)";

// The vertex shader: the position (made by `position`, from v0 and the constants) and the texture coordinates
// twice, once swapped and scaled by constant 0.
std::string vertexAssembly(const char* position)
{
    // The position text must write oPos. Texture coordinate 0 passes v1 on whole, because its z
    // carries the quad's alpha to the pixel shader.
    return std::string("vs_2_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\n") + position +
           "\nmov oT0, v1\nmul oT1, v1.yxzw, c0\n";
}

// The same in GLSL, `position` an expression of a0 and vc[0] to vc[constants - 1].
std::string vertexGlsl(const char* position, int constants)
{
    // The array size must cover the highest constant that the position expression reads: 1 for the
    // plain frame, 2 once vc[1] is used.
    return "#version 450 core\nlayout(location = 0) in vec4 a0;\nlayout(location = 1) in vec4 a1;\nuniform vec4 vc[" +
           std::to_string(constants) + "];\nout vec4 t0;\nout vec4 t1;\nvoid main() { gl_Position = " + position +
           "; t0 = a1; t1 = a1.yxzw * vc[0]; }\n";
}

// Follows the token shader step by step, so a change to either must be made in both for the two
// scenes to draw the same picture. Here k stands in for c0, which leaves pc[0] unread. The last
// write to r2.w replaces the computed alpha with the quad's own.
constexpr const char* kPixelGlsl = R"(#version 450 core
in vec4 t0;
in vec4 t1;
uniform vec4 pc[4];
layout(binding = 0) uniform sampler2D s0;
layout(binding = 1) uniform sampler2D s1;
layout(location = 0) out vec4 oC0;
void main()
{
    const vec4 k = vec4(0.5, 0.25, 2.0, 1.0);
    vec4 r0 = texture(s0, t0.xy);
    vec4 r1 = texture(s1, t1.xy);
    vec4 r2 = r0 * r1;
    r2 = r2 * k.z - k.y;
    vec4 r3 = (r0 + r1) * k.x;
    r2 = min(max(r2, r3), k.w);
    vec4 r4 = vec4(dot(r2.xyz, pc[1].xyz)) * pc[2];
    r2 = ((r2 + r4) * k.x + k.y) * pc[3];
    r2.w = t0.z;
    oC0 = r2;
}
)";

// Nothing is written when assembly reports errors. The parse data is freed on both paths, after
// its output has been used.
bool writeTokens(const std::filesystem::path& path, const char* source)
{
    const MOJOSHADER_parseData* data = MOJOSHADER_assemble("bench", source, unsigned(std::strlen(source)), nullptr, 0,
                                                           nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                                                           nullptr, nullptr);
    const bool ok = data->error_count == 0 && data->output;
    if (ok)
        std::ofstream(path, std::ios::binary).write(data->output, data->output_len);
    MOJOSHADER_freeParseData(data);
    return ok;
}

// Writes the elements as they lie in memory, with no header and in the machine's byte order, so T
// must be a plain value type.
template <class T>
void writeVector(const std::filesystem::path& path, const std::vector<T>& values)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(T)));
}

// A full mip chain of smooth colour waves, A8R8G8B8.
std::vector<std::uint8_t> waveTexture(std::mt19937& random)
{
    std::uniform_real_distribution<float> frequency(0.02f, 0.2f);
    const float fx = frequency(random), fy = frequency(random);
    std::vector<std::uint8_t> bytes;
    // Nine levels from 256 down to 1, 87381 texels or 349524 bytes in all.
    for (int size = kTextureSize; size >= 1; size /= 2) {
        // Smaller levels sample the same wave at wider steps: at size 128 the scale is 2, so texel
        // 5 takes the value at position 10.
        const float scale = float(kTextureSize / size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const float u = float(x) * scale, v = float(y) * scale;
                const auto channel = [](float value) { return std::uint8_t(127.5f + 127.0f * std::sin(value)); };
                // The result of channel stays between 0.5 and 254.5, so it fits a byte. In memory
                // A8R8G8B8 runs blue, green, red, alpha.
                bytes.insert(bytes.end(), {channel(u * fx), channel(v * fy), channel((u + v) * fx), 255});
            }
    }
    return bytes;
}

// The frame's buffers and textures as the scenes name them.
void writeData(const std::filesystem::path& folder, const HeavyFrame& frame)
{
    writeVector(folder / "heavy0.tex", frame.textures[0]);
    writeVector(folder / "heavy1.tex", frame.textures[1]);
    writeVector(folder / "heavy.vb", frame.vertices);
    writeVector(folder / "heavy.ib", frame.indices);
}

// Nine significant digits carry a float through text without loss.
std::string constantLine(const char* word, int index, const std::array<float, 4>& values)
{
    char line[160];
    std::snprintf(line, sizeof line, "%s %d %.9g %.9g %.9g %.9g\n", word, index, double(values[0]), double(values[1]),
                  double(values[2]), double(values[3]));
    return line;
}

// Everything before the first frame but the shaders.
std::string setupLines()
{
    // The stride of 32 bytes matches the eight floats per vertex that makeHeavyFrame writes: two
    // groups of four, at offsets 0 and 16.
    std::string setup = "target 1920 1080 A8R8G8B8 depth\n"
                        "decl 0 0 FLOAT4 0 0 16 FLOAT4 1\nstream 0 32 heavy.vb\nindices 16 heavy.ib\n"
                        "texture 0 2d A8R8G8B8 256 256 0 heavy0.tex\ntexture 1 2d A8R8G8B8 256 256 0 heavy1.tex\n"
                        "rs CULLMODE NONE\nrs SRCBLEND SRCALPHA\nrs DESTBLEND INVSRCALPHA\n";
    setup += constantLine("vsc", 0, HeavyFrame::vertexConstant0);
    // Starts at 1 because both pixel shaders define the values of constant 0 themselves.
    for (int c = 1; c < 4; ++c)
        setup += constantLine("psc", c, HeavyFrame::pixelConstants[std::size_t(c)]);
    for (int stage = 0; stage < 2; ++stage)
        for (const char* state : {"MINFILTER", "MAGFILTER", "MIPFILTER"})
            setup += "ss " + std::to_string(stage) + " " + state + " LINEAR\n";
    return setup;
}

// Draw 3 becomes "draw 18 2 800": its first index, two triangles and the vertex count of the whole
// frame. Blending is switched on and off around each blended draw, so the text leaves the state as
// it found it and can be repeated for any number of frames.
std::string frameLines()
{
    std::string frame = "clear TARGET|ZBUFFER 0xFF000000 1 0\n";
    for (int draw = 0; draw < kDraws; ++draw) {
        if (HeavyFrame::blended(draw))
            frame += "rs ALPHABLENDENABLE TRUE\n";
        frame += "draw " + std::to_string(draw * 6) + " 2 " + std::to_string(kDraws * 4) + "\n";
        if (HeavyFrame::blended(draw))
            frame += "rs ALPHABLENDENABLE FALSE\n";
    }
    return frame;
}

void writeScene(const std::filesystem::path& path, const std::string& setup, const std::string& shaders, int frames)
{
    std::ofstream out(path);
    out << setup << shaders;
    const std::string frame = frameLines();
    for (int i = 0; i < frames; ++i)
        out << frame;
}

// The vertex shader of one way to draw the frame, in both languages, with the constants it adds.
struct Variant {
    // Prefixes the scene and vertex shader files, so variants can share a folder. The pixel
    // shader, buffer and texture files have fixed names, so variants sharing a folder need the
    // same seed.
    std::string name;
    std::string vertexAssembly;
    std::string vertexGlsl;
    std::string constants;
};

HeavyFrameScenes writeScenes(const std::filesystem::path& folder, std::uint32_t seed, int frames,
                             const Variant& variant)
{
    std::filesystem::create_directories(folder);
    const std::string vertex = variant.name + ".vs";
    // Token shaders come first, so a failed assembly returns empty paths before any data or scene
    // is written.
    if (!writeTokens(folder / (vertex + ".tok"), variant.vertexAssembly.c_str()) ||
        !writeTokens(folder / "heavy.ps.tok", kPixelAssembly))
        return {};
    std::ofstream(folder / (vertex + ".glsl")) << variant.vertexGlsl;
    std::ofstream(folder / "heavy.ps.glsl") << kPixelGlsl;
    writeData(folder, makeHeavyFrame(seed));
    const std::string stem = variant.name + "-" + std::to_string(frames);
    const HeavyFrameScenes scenes{folder / (stem + ".d3d9.scene"), folder / (stem + ".gl.scene")};
    // Both scenes get the same setup text and frames; only their shader lines differ.
    const std::string setup = setupLines() + variant.constants;
    writeScene(scenes.device, setup, "vs " + vertex + ".tok\nps heavy.ps.tok\n", frames);
    writeScene(scenes.oracle, setup, "vs " + vertex + ".glsl\nps heavy.ps.glsl\n", frames);
    return scenes;
}

}


// One engine serves the textures first and then the quads, so changing the number or order of
// random draws changes everything after that point.
HeavyFrame makeHeavyFrame(std::uint32_t seed)
{
    HeavyFrame frame;
    std::mt19937 random(seed);
    frame.textures[0] = waveTexture(random);
    frame.textures[1] = waveTexture(random);

    // Quads of equal area whose sum covers the target kOverdraw times, at random places and depths.
    const float side = std::sqrt(float(kWidth) * float(kHeight) * kOverdraw / kDraws);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int draw = 0; draw < kDraws; ++draw) {
        // The side is subtracted from the range so that each quad lies wholly inside the target
        // and its full area counts towards the overdraw.
        const float x0 = unit(random) * (float(kWidth) - side), y0 = unit(random) * (float(kHeight) - side);
        const float z = 0.05f + 0.9f * unit(random), alpha = 0.3f + 0.6f * unit(random);
        const float tiles = 1.0f + 3.0f * unit(random), u0 = unit(random), v0 = unit(random);
        const auto ndcX = [](float x) { return x / float(kWidth) * 2.0f - 1.0f; };
        // Pixel rows count downwards and clip space upwards, so y is flipped: row 0 maps to 1 and
        // row 1080 to -1.
        const auto ndcY = [](float y) { return 1.0f - y / float(kHeight) * 2.0f; };
        // Eight floats make a vertex, so draw 3 starts at vertex 12. The last vertex is 799, well
        // within 16 bits.
        const auto base = std::uint16_t(frame.vertices.size() / 8);
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of the corner selects right and bit 1 selects bottom, giving top left, top
            // right, bottom left, bottom right.
            const float cx = float(corner & 1), cy = float(corner >> 1);
            frame.vertices.insert(frame.vertices.end(), {ndcX(x0 + cx * side), ndcY(y0 + cy * side), z, 1.0f,
                                                         u0 + cx * tiles, v0 + cy * tiles, alpha, 1.0f});
        }
        // The two triangles share the diagonal from top right to bottom left and have the same
        // winding.
        frame.indices.insert(frame.indices.end(), {base, std::uint16_t(base + 1), std::uint16_t(base + 2),
                                                   std::uint16_t(base + 2), std::uint16_t(base + 1),
                                                   std::uint16_t(base + 3)});
    }
    return frame;
}

HeavyFrameScenes writeHeavyFrame(const std::filesystem::path& folder, std::uint32_t seed, int frames)
{
    return writeScenes(folder, seed, frames, {"heavy", vertexAssembly("mov oPos, v0"), vertexGlsl("a0", 1), ""});
}

// The correction is constant 1, added w times to the position.
HeavyFrameScenes writeHeavyFrameCorrected(const std::filesystem::path& folder, std::uint32_t seed, int frames)
{
    // Clip space is 2 wide across 1920 pixels, so 1/1920 is half a pixel; the signs move the
    // picture left and up. The last two values must stay 0, since the GLSL form adds only x and y
    // while the token shader adds all four.
    const std::string correction = constantLine("vsc", 1, {-1.0f / float(kWidth), 1.0f / float(kHeight), 0.0f, 0.0f});
    return writeScenes(folder, seed, frames,
                       {"heavy-corrected", vertexAssembly("mad oPos, v0.w, c1, v0"),
                        vertexGlsl("a0 + a0.w * vec4(vc[1].xy, 0.0, 0.0)", 2), correction});
}

}
