// HeavyFrame.h: a seeded heavy 1920x1080 frame as scene scripts for d3d9sw-scene and gl-scene: 200 draws at an
// overdraw of 4 with depth, a 15-instruction pixel shader with two mip-mapped fetches, a quarter of them blended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace threed::bench {

struct HeavyFrameScenes {
    std::filesystem::path device;  // token shaders, for d3d9sw-scene
    std::filesystem::path oracle;  // GLSL shaders, for gl-scene
};

// Writes the frame's data into `folder` and the scenes that draw it `frames` times (each frame cleared first).
// The same seed gives the same frame. Empty paths when the shaders could not be assembled.
HeavyFrameScenes writeHeavyFrame(const std::filesystem::path& folder, std::uint32_t seed, int frames);

}
