// Texture decoding beside the reference decoders on the same data: ETC1 beside libETC1, DXT beside libsquish.
#include "platform/d3d9/DxtDecoding.h"
#include "quelt3d/context3d/Etc1Decoder.h"
#include "quelt3d/context3d/Pvrtc4Decoder.h"

#include <benchmark/benchmark.h>
#include <etc1.h>
#include <squish.h>

#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kSide = 1024;

const std::vector<std::uint8_t>& randomData()
{
    static const std::vector<std::uint8_t> data = [] {
        std::mt19937 random(11);
        std::vector<std::uint8_t> bytes(std::size_t(kSide) * kSide);  // one byte per pixel: enough for DXT5
        for (std::uint8_t& byte : bytes)
            byte = std::uint8_t(random());
        return bytes;
    }();
    return data;
}

void finish(benchmark::State& state)
{
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kSide * kSide);
    state.SetLabel("items are pixels");
}

void Etc1Ours(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        quelt3d::context3d::DecodeEtc1(randomData().data(), randomData().size(), pixels.data(), kSide, kSide, false);
        benchmark::DoNotOptimize(pixels.data());
    }
    finish(state);
}

void Etc1LibEtc1(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 3);
    for (auto _ : state) {
        etc1_decode_image(randomData().data(), pixels.data(), kSide, kSide, 3, kSide * 3);
        benchmark::DoNotOptimize(pixels.data());
    }
    finish(state);
}

template <D3DFORMAT format>
void DxtOurs(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        d3d9sw::decodeDxtImage(format, randomData().data(), randomData().size(), kSide, kSide, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    finish(state);
}

template <int flags>
void DxtLibsquish(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        squish::DecompressImage(pixels.data(), int(kSide), int(kSide), randomData().data(), flags);
        benchmark::DoNotOptimize(pixels.data());
    }
    finish(state);
}

void Pvrtc4Ours(benchmark::State& state)
{
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        quelt3d::context3d::DecodePvrtc4(randomData().data(), randomData().size(), pixels.data(), kSide, kSide, false);
        benchmark::DoNotOptimize(pixels.data());
    }
    finish(state);
}

}

BENCHMARK(Etc1Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Etc1LibEtc1)->Unit(benchmark::kMillisecond);
BENCHMARK(DxtOurs<D3DFMT_DXT1>)->Name("Dxt1Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DxtLibsquish<squish::kDxt1>)->Name("Dxt1Libsquish")->Unit(benchmark::kMillisecond);
BENCHMARK(DxtOurs<D3DFMT_DXT5>)->Name("Dxt5Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DxtLibsquish<squish::kDxt5>)->Name("Dxt5Libsquish")->Unit(benchmark::kMillisecond);
BENCHMARK(Pvrtc4Ours)->Unit(benchmark::kMillisecond);
