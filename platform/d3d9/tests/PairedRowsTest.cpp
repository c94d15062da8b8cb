// Texels paired for the filter: the sixteen-lane filter reads them as it reads the rows, and every write of a
// texture's level makes it read the new texels.
#include "platform/d3d9/Textures.h"
#include "platform/d3d9/pipeline/CpuFeatures.h"
#include "platform/d3d9/pipeline/QuadBilinearWide.h"
#include "platform/d3d9/tests/DeviceFixture.h"

#include <functional>
#include <limits>
#include <random>

namespace d3d9sw::testing {
namespace {

#if D3D9SW_QUAD_VECTOR_PATHS

// Fills the bytes through the raw pointer, then calls written(). Whether paired texels are current
// is judged against writes(), so a direct change has to be reported.
void randomTexels(Image& image, std::mt19937& random)
{
    for (std::uint64_t i = 0; i < image.byteSize(); ++i)
        image.bits()[i] = std::uint8_t(random());
    image.written();
}

// Four quads' coordinates around the levels, a few far outside, each quad a weight of its own.
struct Batch {
    float u[16];
    float v[16];
    float weights[4];
};

// Rounds 0 and 1 of every forty put the special values into u or v, the other coordinate staying
// random. The offset round / 40 shifts which lane gets which value: in round 80, lane 7 takes
// index (2 + 7) % 8 = 1, plus infinity.
Batch randomBatch(std::mt19937& random, int round)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float specials[] = {std::nanf(""), kInf, -kInf, 3e9f, -3e9f, -0.0f, 1.0f, 0.999999f};
    std::uniform_real_distribution<float> spread(-2.5f, 2.5f), weights(0.0f, 1.0f);
    Batch batch{};
    for (int lane = 0; lane < 16; ++lane) {
        batch.u[lane] = round % 40 == 0 ? specials[(round / 40 + lane) % 8] : spread(random);
        batch.v[lane] = round % 40 == 1 ? specials[(round / 40 + lane) % 8] : spread(random);
    }
    for (float& weight : batch.weights)
        weight = weights(random);
    return batch;
}

// Whether the sixteen-lane batch filter gives the four-lane filter's bits for every quad of `batch`.
::testing::AssertionResult filtersAlike(const Image& near, const Image& far, const Batch& batch)
{
    // One row of sixteen lanes per channel. The 16 passed along with wide[0] is the distance in
    // floats between rows, and quad n owns lanes 4n to 4n + 3.
    float wide[4][16];
    trilinearQuadBatchWider(near, far, batch.u, batch.v, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, batch.weights,
                            {wide[0], 16});
    for (int n = 0; n < 4; ++n) {
        QuadChannels narrow;
        trilinearQuadNarrow(near, far, *reinterpret_cast<const float(*)[4]>(batch.u + 4 * n),
                            *reinterpret_cast<const float(*)[4]>(batch.v + 4 * n), D3DTADDRESS_WRAP,
                            D3DTADDRESS_WRAP, batch.weights[n], rowsOf(narrow));
        // Comparing bytes lets identical NaNs match and tells -0 from 0, which == on floats would
        // not. A failure prints the first lane of the quad, which need not be the lane that
        // differs.
        for (int c = 0; c < 4; ++c)
            if (std::memcmp(wide[c] + 4 * n, narrow[c], sizeof narrow[c]) != 0)
                return ::testing::AssertionFailure() << "quad " << n << ", channel " << c << ": " << wide[c][4 * n]
                                                     << " against " << narrow[c][0];
    }
    return ::testing::AssertionSuccess();
}

TEST(PairedRows, TheWiderFilterReadsPairedTexelsAsItReadsTheRows)
{
    if (!hasAvx512())
        GTEST_SKIP() << "no AVX-512 here";
    std::mt19937 random(13);
    // Sides of one texel pair a texel with itself; the others wrap the last row and column onto the first.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{16, 16}, {8, 32}, {32, 4}, {2, 1}, {1, 4}, {1, 1}};
    for (const auto& [width, height] : sizes) {
        Image near, far;
        ASSERT_EQ(near.allocate(D3DFMT_A8R8G8B8, width, height), D3D_OK);
        // The next level halves each side but never drops below one texel: 32x4 goes with 16x2,
        // and 1x4 with 1x2.
        ASSERT_EQ(far.allocate(D3DFMT_A8R8G8B8, std::max(1U, width / 2), std::max(1U, height / 2)), D3D_OK);
        randomTexels(near, random);
        randomTexels(far, random);
        near.pairRows();
        far.pairRows();
        // Makes sure current pairs exist for both levels before the comparison, which would
        // otherwise say nothing about paired texels.
        ASSERT_TRUE(near.pairedRows().madeAfter(near.writes()) && far.pairedRows().madeAfter(far.writes()));
        for (int round = 0; round < 400; ++round)
            ASSERT_TRUE(filtersAlike(near, far, randomBatch(random, round))) << width << "x" << height;
    }
}

#endif

// Stands outside the vector-path condition because it looks only at whether pairs were made and
// calls no filter.
TEST(PairedRows, OnlyA8R8G8B8LevelsWithSidesOfPowersOfTwoUpToTheirMostBytesArePaired)
{
    // At four bytes a texel, 2048x2048 takes 16 MiB and is still paired, while 4096x2048 takes 32
    // MiB and is not. The sides 6 and 3 fail for not being powers of two.
    const struct {
        D3DFORMAT format;
        std::uint32_t width, height;
        bool paired;
    } cases[] = {{D3DFMT_A8R8G8B8, 4, 8, true}, {D3DFMT_A8R8G8B8, 6, 8, false}, {D3DFMT_A8R8G8B8, 8, 3, false},
                 {D3DFMT_A4R4G4B4, 4, 4, false}, {D3DFMT_R5G6B5, 4, 4, false},
                 {D3DFMT_A8R8G8B8, 2048, 2048, true}, {D3DFMT_A8R8G8B8, 4096, 2048, false}};
    for (const auto& c : cases) {
        Image image;
        ASSERT_EQ(image.allocate(c.format, c.width, c.height), D3D_OK);
        image.pairRows();
        EXPECT_EQ(image.pairedRows().madeAfter(image.writes()), c.paired) << c.width << "x" << c.height;
    }
}

#if D3D9SW_QUAD_VECTOR_PATHS

constexpr UINT kSide = 8;

// Checks pairing on textures made through the device, where the writes come from API calls instead
// of from the test touching an Image. The helpers create the texture and random sources; the test
// pairs the levels, lets a writer change the top one and compares the filters.
class PairedLevels : public DeviceTest {
protected:
    // A kSide-square texture of two levels in `pool`, its top level of random texels.
    IDirect3DTexture9* texture(D3DPOOL pool, Held<IDirect3DTexture9>& out)
    {
        // A default-pool texture is made a render target so that Clear, StretchRect and draws can
        // write to it. Its top level is filled by UpdateSurface from system memory, whereas a
        // managed one is filled directly.
        const DWORD usage = pool == D3DPOOL_DEFAULT ? D3DUSAGE_RENDERTARGET : 0;
        EXPECT_EQ(device_->CreateTexture(kSide, kSide, 2, usage, D3DFMT_A8R8G8B8, pool, out.out(), nullptr), D3D_OK);
        Held<IDirect3DSurface9> top;
        EXPECT_EQ(out->GetSurfaceLevel(0, top.out()), D3D_OK);
        if (pool == D3DPOOL_DEFAULT) {
            Held<IDirect3DSurface9> source;
            EXPECT_EQ(device_->UpdateSurface(randomSurface(source), nullptr, top.get(), nullptr), D3D_OK);
        } else {
            fill(top.get(), randomBytes(), kSide * 4);
        }
        return out.get();
    }

    // A system-memory surface of random texels.
    IDirect3DSurface9* randomSurface(Held<IDirect3DSurface9>& out)
    {
        fill(systemSurface(kSide, kSide, D3DFMT_A8R8G8B8, out), randomBytes(), kSide * 4);
        return out.get();
    }

    std::vector<std::uint8_t> randomBytes()
    {
        std::vector<std::uint8_t> bytes(kSide * kSide * 4);
        for (std::uint8_t& byte : bytes)
            byte = std::uint8_t(random_());
        return bytes;
    }

    // Draws the constant colour over all of `target`.
    void drawOver(IDirect3DSurface9* target)
    {
        // Corners at -1 and 1 with w of 1 span the whole of clip space, so the quad reaches every
        // texel of the target.
        const float corners[4][4] = {{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {-1, -1, 0.5f, 1}, {1, -1, 0.5f, 1}};
        const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        drawConstantQuad(target, corners, colour);
        // A read of the target makes the held draw happen.
        Held<IDirect3DSurface9> copy;
        ASSERT_EQ(device_->GetRenderTargetData(target, systemSurface(kSide, kSide, D3DFMT_A8R8G8B8, copy)), D3D_OK);
    }

    // A fixed seed, so a failing run repeats with the same texels and coordinates.
    std::mt19937 random_{77};
};

TEST_F(PairedLevels, EveryWriteOfALevelMakesTheFilterReadItsNewTexels)
{
    if (!hasAvx512())
        GTEST_SKIP() << "no AVX-512 here";
    using Write = std::function<void(IDirect3DSurface9* top)>;
    // Each writer gets level 0 and changes it by one route. The pool is the one that route needs.
    const struct {
        const char* name;
        D3DPOOL pool;
        Write write;
    } writers[] = {
        {"LockRect", D3DPOOL_MANAGED, [&](IDirect3DSurface9* top) { fill(top, randomBytes(), kSide * 4); }},
        {"UpdateSurface", D3DPOOL_DEFAULT,
         [&](IDirect3DSurface9* top) {
             Held<IDirect3DSurface9> source;
             // Six by three texels, landing at columns 2 to 7 and rows 3 to 5. The texels around
             // them keep their old values, so the filter must see a mix of old and new.
             const RECT part = {1, 2, 7, 5};
             const POINT at = {2, 3};
             EXPECT_EQ(device_->UpdateSurface(randomSurface(source), &part, top, &at), D3D_OK);
         }},
        {"StretchRect", D3DPOOL_DEFAULT,
         [&](IDirect3DSurface9* top) {
             Held<IDirect3DSurface9> source;
             // The source is a 4x4 render target cleared to one colour, then stretched over a 5x6
             // part of the level.
             EXPECT_EQ(device_->SetRenderTarget(0, renderTarget(kSide / 2, kSide / 2, D3DFMT_A8R8G8B8, source)),
                       D3D_OK);
             EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0), D3D_OK);
             const RECT part = {0, 0, 5, 6};
             EXPECT_EQ(device_->StretchRect(source.get(), nullptr, top, &part, D3DTEXF_POINT), D3D_OK);
         }},
        {"Clear", D3DPOOL_DEFAULT,
         [&](IDirect3DSurface9* top) {
             EXPECT_EQ(device_->SetRenderTarget(0, top), D3D_OK);
             EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF4020, 1.0f, 0), D3D_OK);
         }},
        {"a draw", D3DPOOL_DEFAULT, [&](IDirect3DSurface9* top) { drawOver(top); }},
    };
    for (const auto& writer : writers) {
        Held<IDirect3DTexture9> held;
        IDirect3DTexture9* made = texture(writer.pool, held);
        ASSERT_NE(made, nullptr) << writer.name;
        // The cast from the interface to the implementing class gives access to the levels'
        // images, which the filters take directly.
        const Texture& levels = *static_cast<Texture*>(made);
        const Image& near = levels.level(0, 0).image();
        const Image& far = levels.level(0, 1).image();
        // Pairing before the write is what gives the test its point: pairs of the old texels
        // exist, and using them afterwards would make the two filters differ.
        near.pairRows();
        far.pairRows();
        Held<IDirect3DSurface9> top;
        ASSERT_EQ(held->GetSurfaceLevel(0, top.out()), D3D_OK);
        writer.write(top.get());
        // As a draw does before it samples the levels.
        near.pairRows();
        // Only level 0 was written, so the far level's pairs still hold. Adding 2 makes the rounds
        // run from 2 to 41, which leaves the special coordinates to the last two, 40 and 41.
        for (int round = 0; round < 40; ++round)
            ASSERT_TRUE(filtersAlike(near, far, randomBatch(random_, round + 2))) << writer.name;
    }
}

#endif

}
}
