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
        // The fixed seed gives the same bytes in every run, so times from different runs are of
        // the same data.
        std::mt19937 random(11);
        // The 4-bit formats (DXT1, ETC1, PVRTC) need only half of it: 1,024 x 1,024 pixels take
        // 524,288 bytes.
        std::vector<std::uint8_t> bytes(std::size_t(kSide) * kSide);  // one byte per pixel: enough for DXT5
        for (std::uint8_t& byte : bytes)
            byte = std::uint8_t(random());
        return bytes;
    }();
    return data;
}

// Decodes the data into a buffer of `channels` bytes per pixel again and again; items are pixels.
template <class Decode>
void decodeRepeatedly(benchmark::State& state, std::size_t channels, Decode decode)
{
    // Allocated once before the loop, so the passes leave the allocation out: 4 MiB with four
    // channels, 3 MiB with three.
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * channels);
    for (auto _ : state) {
        decode(randomData(), pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counting pixels and not bytes lets decoders with three and four channels be compared: each
    // pass adds 1,048,576 items.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kSide * kSide);
}

void Etc1Ours(benchmark::State& state)
{
    decodeRepeatedly(state, 4, [](const std::vector<std::uint8_t>& data, std::uint8_t* pixels) {
        quelt3d::context3d::DecodeEtc1(data.data(), data.size(), pixels, kSide, kSide, false);
    });
}

void Etc1LibEtc1(benchmark::State& state)
{
    decodeRepeatedly(state, 3, [](const std::vector<std::uint8_t>& data, std::uint8_t* pixels) {
        // The 3 is the bytes of a pixel, so a row is 1,024 * 3 = 3,072 bytes. Both must agree with
        // the channel count passed above, since that sizes the buffer.
        etc1_decode_image(data.data(), pixels, kSide, kSide, 3, kSide * 3);
    });
}

// The format is a template argument, which the lambda can use without capturing it; each instance
// is registered under its own name below.
template <D3DFORMAT format>
void DxtOurs(benchmark::State& state)
{
    decodeRepeatedly(state, 4, [](const std::vector<std::uint8_t>& data, std::uint8_t* pixels) {
        d3d9sw::decodeDxtImage(format, data.data(), data.size(), kSide, kSide, pixels);
    });
}

template <int flags>
void DxtLibsquish(benchmark::State& state)
{
    decodeRepeatedly(state, 4, [](const std::vector<std::uint8_t>& data, std::uint8_t* pixels) {
        squish::DecompressImage(pixels, int(kSide), int(kSide), data.data(), flags);
    });
}

// Timed alone: no reference decoder for this format is run beside it.
void Pvrtc4Ours(benchmark::State& state)
{
    decodeRepeatedly(state, 4, [](const std::vector<std::uint8_t>& data, std::uint8_t* pixels) {
        quelt3d::context3d::DecodePvrtc4(data.data(), data.size(), pixels, kSide, kSide, false);
    });
}

}

BENCHMARK(Etc1Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Etc1LibEtc1)->Unit(benchmark::kMillisecond);
BENCHMARK(DxtOurs<D3DFMT_DXT1>)->Name("Dxt1Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DxtLibsquish<squish::kDxt1>)->Name("Dxt1Libsquish")->Unit(benchmark::kMillisecond);
BENCHMARK(DxtOurs<D3DFMT_DXT5>)->Name("Dxt5Ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DxtLibsquish<squish::kDxt5>)->Name("Dxt5Libsquish")->Unit(benchmark::kMillisecond);
BENCHMARK(Pvrtc4Ours)->Unit(benchmark::kMillisecond);
