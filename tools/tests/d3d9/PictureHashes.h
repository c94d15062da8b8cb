// Pictures the device made before, kept as hashes of their pixels: a scene drawn again on 1, 2, 4 and 8 threads,
// three times each, must give the same pixels.
#pragma once

#include <boost/process.hpp>
#include <gtest/gtest.h>
#include <png.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace d3d9sw::scenetest {

// A picture's pixels: a PNG's blue, green, red, alpha bytes, any other file as it stands; empty when unreadable.
inline std::vector<std::uint8_t> pictureBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return bytes;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

// 64-bit FNV-1a.
inline std::uint64_t hashOf(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3ULL;
    return hash;
}

inline std::string hexOf(std::uint64_t hash)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, hash);
    return text;
}

// Runs `program` with arguments(out) on 1, 2, 4 and 8 threads (D3D9SW_THREADS), the four at once, three rounds;
// every run must succeed and draw the picture whose hash is `expected`.
inline void expectTheSamePictureOnAnyThreads(
    const std::string& name, const std::string& program,
    const std::function<std::vector<std::string>(const std::filesystem::path&)>& arguments, std::uint64_t expected)
{
    namespace bp = boost::process;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const char* threads[] = {"1", "2", "4", "8"};
    for (int round = 0; round < 3; ++round) {
        std::vector<bp::child> runs;
        std::vector<std::filesystem::path> outs;
        for (const char* count : threads) {
            const std::string stem = name + ".threads" + count;
            outs.push_back(folder / (stem + ".out"));
            bp::environment environment = boost::this_process::environment();
            environment["D3D9SW_THREADS"] = count;
            runs.emplace_back(bp::exe = program, bp::args = arguments(outs.back()), bp::env = environment,
                              bp::std_out > (folder / (stem + ".log")).string(), bp::std_err > bp::null);
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            runs[i].wait();
            EXPECT_EQ(runs[i].exit_code(), 0) << name << " on " << threads[i] << " threads";
            EXPECT_EQ(hexOf(hashOf(pictureBytes(outs[i]))), hexOf(expected))
                << name << " on " << threads[i] << " threads, round " << round;
        }
    }
}

}
