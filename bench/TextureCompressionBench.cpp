// DXT1 and DXT5 compression of a 1024 x 1024 image beside libsquish's range-fit compressor on the same pixels.
// libsquish spreads an image over OpenMP threads: OMP_NUM_THREADS=1 compares one core with one.
#include "quelt3d/context3d/DxtCompressor.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t kSide = 1024;

// Smooth shading with edges; blue, green, red, alpha (libsquish reads the same bytes as red, green, blue, alpha,
// which costs it nothing). DXT1 gets opaque pixels, so that libsquish makes no punch-through blocks.
std::vector<std::uint8_t> makeImage(bool opaque)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(kSide) * kSide * 4);
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const double u = x / double(kSide), v = y / double(kSide);
            bytes.push_back(std::uint8_t(127 + 120 * std::sin(9 * u + 4 * v)));
            bytes.push_back(std::uint8_t((x / 16 + y / 16) % 2 ? 200 : 60));
            bytes.push_back(std::uint8_t(255 * v));
            bytes.push_back(opaque ? 255 : std::uint8_t(127 + 120 * std::cos(13 * u * v)));
        }
    return bytes;
}

const std::vector<std::uint8_t>& image(int flags)
{
    static const std::vector<std::uint8_t> opaque = makeImage(true);
    static const std::vector<std::uint8_t> translucent = makeImage(false);
    return flags == squish::kDxt1 ? opaque : translucent;
}

constexpr int squishFlags(quelt3d::context3d::DxtFormat format)
{
    return format == quelt3d::context3d::DxtFormat::dxt1 ? squish::kDxt1 : squish::kDxt5;
}

// Items are pixels.
template <class Compress>
void compressRepeatedly(benchmark::State& state, int flags, std::size_t bytes, Compress compress)
{
    const std::vector<std::uint8_t>& pixels = image(flags);
    std::vector<std::uint8_t> blocks(bytes);
    for (auto _ : state) {
        compress(pixels.data(), blocks.data());
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kSide * kSide);
}

template <quelt3d::context3d::DxtFormat format>
void DxtOurs(benchmark::State& state)
{
    compressRepeatedly(state, squishFlags(format), quelt3d::context3d::DxtImageSize(format, kSide, kSide),
                       [](const std::uint8_t* pixels, std::uint8_t* blocks) {
                           quelt3d::context3d::CompressDxtImage(format, pixels, kSide * 4, kSide, kSide, blocks);
                       });
}

template <int flags>
void DxtLibsquishRangeFit(benchmark::State& state)
{
    compressRepeatedly(state, flags, std::size_t(squish::GetStorageRequirements(kSide, kSide, flags | squish::kColourRangeFit)),
                       [](const std::uint8_t* pixels, std::uint8_t* blocks) {
                           squish::CompressImage(pixels, kSide, kSide, blocks, flags | squish::kColourRangeFit);
                       });
}

}

BENCHMARK(DxtOurs<quelt3d::context3d::DxtFormat::dxt1>)->Name("Dxt1Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DxtLibsquishRangeFit<squish::kDxt1>)->Name("Dxt1LibsquishRangeFit")->Unit(benchmark::kMillisecond);
BENCHMARK(DxtOurs<quelt3d::context3d::DxtFormat::dxt5>)->Name("Dxt5Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DxtLibsquishRangeFit<squish::kDxt5>)->Name("Dxt5LibsquishRangeFit")->Unit(benchmark::kMillisecond);
