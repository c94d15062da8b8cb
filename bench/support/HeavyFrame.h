// HeavyFrame.h: a seeded heavy 1920x1080 frame as scene scripts for d3d9sw-scene and gl-scene: 200 draws at an
// overdraw of 4 with depth, a 15-instruction pixel shader with two mip-mapped fetches, a quarter of them blended.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace threed::bench {

// The frame's data: the same seed gives the same frame.
struct HeavyFrame {
    static constexpr int width = 1920;
    static constexpr int height = 1080;
    static constexpr int draws = 200;
    static constexpr int textureSize = 256;

    std::vector<float> vertices;                         // per vertex x y z w (clip space), then u v alpha 1
    std::vector<std::uint16_t> indices;                  // six per draw: draw d starts at index 6 d
    std::array<std::vector<std::uint8_t>, 2> textures;   // A8R8G8B8 full mip chains, level 0 first

    static constexpr std::array<float, 4> vertexConstant0 = {1.5f, 1.25f, 1.0f, 1.0f};
    // The pixel shader's constants 0 to 3 (0 is defined inside the token shader).
    static constexpr std::array<std::array<float, 4>, 4> pixelConstants = {
        {{0.5f, 0.25f, 2.0f, 1.0f}, {0.3f, 0.59f, 0.11f, 0.0f}, {0.2f, 0.1f, 0.05f, 0.0f}, {1.0f, 0.95f, 0.9f, 1.0f}}};

    static constexpr bool blended(int draw) { return draw % 4 == 0; }
    static constexpr std::size_t vertexCount() { return std::size_t(draws) * 4; }
};

HeavyFrame makeHeavyFrame(std::uint32_t seed);

struct HeavyFrameScenes {
    std::filesystem::path device;  // token shaders, for d3d9sw-scene
    std::filesystem::path oracle;  // GLSL shaders, for gl-scene
};

// Writes the frame's data into `folder` and the scenes that draw it `frames` times (each frame cleared first).
// Empty paths when the shaders could not be assembled.
HeavyFrameScenes writeHeavyFrame(const std::filesystem::path& folder, std::uint32_t seed, int frames);

// The scenes of the frame as a Vuld program pair draws it: every position moved by (-1 / width, 1 / height)
// times w in clip space, the half-pixel correction that the translated vertex programs apply.
HeavyFrameScenes writeHeavyFrameCorrected(const std::filesystem::path& folder, std::uint32_t seed, int frames);

}
