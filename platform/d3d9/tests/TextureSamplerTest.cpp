// Sampling for a quad: texel centres, addressing, filters, mip selection, cube faces, sRGB and missing channels.
#include "platform/d3d9/pipeline/TextureSampler.h"
#include "platform/d3d9/tests/DeviceFixture.h"

#include <cmath>
#include <cstring>

namespace d3d9sw::testing {
namespace {

class TextureSamplerTest : public DeviceTest {
protected:
    // A managed R32F texture whose level n holds the values value(n, x, y).
    template <class Value>
    IDirect3DTexture9* floatTexture(UINT width, UINT height, UINT levels, Value value)
    {
        EXPECT_EQ(device_->CreateTexture(width, height, levels, 0, D3DFMT_R32F, D3DPOOL_MANAGED, texture_.out(),
                                         nullptr),
                  D3D_OK);
        for (UINT level = 0; level < texture_->GetLevelCount(); ++level) {
            D3DLOCKED_RECT locked{};
            EXPECT_EQ(texture_->LockRect(level, &locked, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < std::max(1U, height >> level); ++y)
                for (UINT x = 0; x < std::max(1U, width >> level); ++x) {
                    const float v = value(level, x, y);
                    std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * UINT(locked.Pitch) + x * 4, &v, 4);
                }
            texture_->UnlockRect(level);
        }
        return texture_.get();
    }

    static std::array<DWORD, 14> states(DWORD address, DWORD filter, DWORD mip = D3DTEXF_NONE)
    {
        std::array<DWORD, 14> s{};
        s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = address;
        s[D3DSAMP_MAGFILTER] = s[D3DSAMP_MINFILTER] = filter;
        s[D3DSAMP_MIPFILTER] = mip;
        s[D3DSAMP_BORDERCOLOR] = 0x40000000;  // alpha 0x40, red 0
        return s;
    }

    // Samples the bound texture with one coordinate for all four lanes.
    Float4 sampleAt(IDirect3DBaseTexture9* texture, const std::array<DWORD, 14>& s, float u, float v,
                    float w = 0.0f)
    {
        TextureSampler sampler;
        sampler.bind(0, dynamic_cast<TextureResource*>(texture), s);
        LaneRegister coordinates{}, result{};
        for (int lane = 0; lane < 4; ++lane) {
            coordinates.value[0][lane] = u;
            coordinates.value[1][lane] = v;
            coordinates.value[2][lane] = w;
        }
        sampler.sample(0, TexldVariant::Plain, coordinates, result);
        return {result.value[0][0], result.value[1][0], result.value[2][0], result.value[3][0]};
    }

    // The red channel sampled by a quad whose lanes step `texels` level-0 texels apart in x.
    float sampleQuad(const std::array<DWORD, 14>& s, float texels, TexldVariant variant = TexldVariant::Plain,
                     float bias = 0.0f)
    {
        TextureSampler sampler;
        sampler.bind(0, dynamic_cast<TextureResource*>(texture_.get()), s);
        LaneRegister coordinates{}, result{};
        for (int lane = 0; lane < 4; ++lane) {
            coordinates.value[0][lane] = 0.5f + float(lane & 1) * texels / 8.0f;
            coordinates.value[1][lane] = 0.5f;
            coordinates.value[3][lane] = bias;
        }
        sampler.sample(0, variant, coordinates, result);
        return result.value[0][0];
    }

    Held<IDirect3DTexture9> texture_;
};

TEST_F(TextureSamplerTest, PointSamplesHitTexelCentresAtHalfIntegersThroughEveryAddressMode)
{
    IDirect3DTexture9* texture = floatTexture(4, 1, 1, [](UINT, UINT x, UINT) { return float(x); });
    struct Case {
        DWORD address;
        float u;
        float expected;
    };
    const Case cases[] = {
        {D3DTADDRESS_WRAP, 0.125f, 0},  {D3DTADDRESS_WRAP, 0.874f, 3},  {D3DTADDRESS_WRAP, 1.125f, 0},
        {D3DTADDRESS_WRAP, -0.125f, 3}, {D3DTADDRESS_MIRROR, 1.125f, 3}, {D3DTADDRESS_MIRROR, -0.125f, 0},
        {D3DTADDRESS_CLAMP, 7.0f, 3},   {D3DTADDRESS_CLAMP, -7.0f, 0},   {D3DTADDRESS_BORDER, 1.125f, 0},
        {5, -0.375f, 1},                {5, 2.0f, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sampleAt(texture, states(c.address, D3DTEXF_POINT), c.u, 0.5f)[0], c.expected)
            << "address " << c.address << " u " << c.u;
    EXPECT_EQ(sampleAt(texture, states(D3DTADDRESS_BORDER, D3DTEXF_POINT), 1.125f, 0.5f)[3], 64.0f / 255.0f);
    // Missing channels of R32F read as 1.
    EXPECT_EQ(sampleAt(texture, states(D3DTADDRESS_WRAP, D3DTEXF_POINT), 0.125f, 0.5f), (Float4{0, 1, 1, 1}));
}

TEST_F(TextureSamplerTest, LinearFilteringWeighsTheFourTexelsAroundTheSample)
{
    IDirect3DTexture9* texture = floatTexture(4, 2, 1, [](UINT, UINT x, UINT y) { return float(x + 10 * y); });
    // Half way between the centres of texels 0 and 1, and of rows 0 and 1.
    EXPECT_EQ(sampleAt(texture, states(D3DTADDRESS_CLAMP, D3DTEXF_LINEAR), 0.25f, 0.5f)[0], 5.5f);
    // On a centre exactly.
    EXPECT_EQ(sampleAt(texture, states(D3DTADDRESS_CLAMP, D3DTEXF_LINEAR), 0.375f, 0.25f)[0], 1.0f);
    // Wrapping blends the last texel with the first.
    EXPECT_EQ(sampleAt(texture, states(D3DTADDRESS_WRAP, D3DTEXF_LINEAR), 1.0f, 0.25f)[0], 1.5f);
}

TEST_F(TextureSamplerTest, FootprintsInsideALevelReadAsTheSameFootprintsWrappedOrMirroredDo)
{
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture_.out(), nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 16; ++y)
        for (UINT x = 0; x < 64; ++x)
            static_cast<std::uint8_t*>(locked.pBits)[y * UINT(locked.Pitch) + x] = std::uint8_t(x * 37 + y * 101 + x * y);
    texture_->UnlockRect(0);
    // Coordinates a whole number of periods apart (exact in float) reach the same texels through the address
    // modes; only the first lies inside the level.
    for (const DWORD address : {DWORD(D3DTADDRESS_WRAP), DWORD(D3DTADDRESS_MIRROR)})
        for (int i = 1; i < 15; ++i)
            for (int j = 1; j < 15; ++j) {
                const float u = (float(i) + 0.3125f) / 16.0f, v = (float(j) + 0.6875f) / 16.0f;
                const std::array<DWORD, 14> s = states(address, D3DTEXF_LINEAR);
                EXPECT_EQ(sampleAt(texture_.get(), s, u, v), sampleAt(texture_.get(), s, u + 2.0f, v - 4.0f))
                    << address << " " << i << "," << j;
            }
}

TEST_F(TextureSamplerTest, TheLevelFollowsTheQuadsDerivativesTheBiasAndTheMostDetailedLevel)
{
    floatTexture(8, 8, 0, [](UINT level, UINT, UINT) { return float(level); });
    std::array<DWORD, 14> s = states(D3DTADDRESS_CLAMP, D3DTEXF_POINT, D3DTEXF_POINT);
    EXPECT_EQ(sampleQuad(s, 0.5f), 0.0f);  // magnified
    EXPECT_EQ(sampleQuad(s, 2.0f), 1.0f);  // two texels a pixel
    EXPECT_EQ(sampleQuad(s, 4.0f), 2.0f);
    EXPECT_EQ(sampleQuad(s, 64.0f), 3.0f);  // past the last level
    EXPECT_EQ(sampleQuad(s, 2.0f, TexldVariant::Biased, 1.0f), 2.0f);
    const float bias = 1.0f;
    std::memcpy(&s[D3DSAMP_MIPMAPLODBIAS], &bias, 4);
    EXPECT_EQ(sampleQuad(s, 2.0f), 2.0f);
    s[D3DSAMP_MIPMAPLODBIAS] = 0;
    s[D3DSAMP_MAXMIPLEVEL] = 2;
    EXPECT_EQ(sampleQuad(s, 2.0f), 2.0f);
    s[D3DSAMP_MAXMIPLEVEL] = 0;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_LINEAR;
    EXPECT_FLOAT_EQ(sampleQuad(s, 2.0f * std::sqrt(2.0f)), 1.5f);
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    EXPECT_EQ(sampleQuad(s, 4.0f), 0.0f);
}

TEST_F(TextureSamplerTest, CubeDirectionsPickTheFaceOfTheirMajorAxis)
{
    Held<IDirect3DCubeTexture9> cube;
    ASSERT_EQ(device_->CreateCubeTexture(1, 1, 0, D3DFMT_R32F, D3DPOOL_MANAGED, cube.out(), nullptr), D3D_OK);
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
        const float v = float(face);
        std::memcpy(locked.pBits, &v, 4);
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    const float directions[6][3] = {{1, 0.2f, -0.3f}, {-1, 0.5f, 0.1f}, {0.3f, 1, 0.2f},
                                    {0.1f, -1, 0.4f}, {0.2f, 0.3f, 1}, {-0.4f, 0.1f, -1}};
    for (UINT face = 0; face < 6; ++face)
        EXPECT_EQ(sampleAt(cube.get(), states(D3DTADDRESS_WRAP, D3DTEXF_POINT), directions[face][0],
                           directions[face][1], directions[face][2])[0],
                  float(face));
}

TEST_F(TextureSamplerTest, SrgbTexelsAreDecodedBeforeTheyAreFiltered)
{
    ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture_.out(), nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const std::uint8_t texels[8] = {0, 0, 0, 0, 255, 255, 255, 255};  // black and white, B G R A
    std::memcpy(locked.pBits, texels, 8);
    texture_->UnlockRect(0);
    std::array<DWORD, 14> s = states(D3DTADDRESS_CLAMP, D3DTEXF_LINEAR);
    s[D3DSAMP_SRGBTEXTURE] = 1;
    // Half way: the mean of the decoded values (0 and 1), not the decoding of the mean (about 0.214).
    const Float4 mid = sampleAt(texture_.get(), s, 0.5f, 0.5f);
    EXPECT_EQ(mid[0], 0.5f);
    EXPECT_EQ(mid[3], 0.5f);
    ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<std::uint8_t*>(locked.pBits)[2] = 128;
    texture_->UnlockRect(0);
    EXPECT_NEAR(sampleAt(texture_.get(), s, 0.25f, 0.5f)[0], 0.2158605f, 1e-6f);
}

TEST_F(TextureSamplerTest, ABatchSamplesEachGroupAsTheGroupSampledAloneInTurn)
{
    ASSERT_EQ(device_->CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture_.out(), nullptr), D3D_OK);
    for (UINT level = 0; level < texture_->GetLevelCount(); ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture_->LockRect(level, &locked, nullptr, 0), D3D_OK);
        const UINT side = std::max(1U, 32U >> level);
        for (UINT y = 0; y < side; ++y)
            for (UINT x = 0; x < side * 4; ++x)
                static_cast<std::uint8_t*>(locked.pBits)[y * UINT(locked.Pitch) + x] =
                    std::uint8_t(x * 37 + y * 101 + level * 59);
        texture_->UnlockRect(level);
    }
    // Quads a few texels to a pixel apart at several scales, one as large as the one before it (the remembered level
    // of detail), one with a coordinate that is not a number; then four quads that blend the same two levels, with
    // weights of their own and with one weight.
    const float scaleSets[][8] = {{0.7f, 3.0f, 3.0f, 11.0f, 0.2f, 40.0f, 2.5f, 6.0f},
                                  {2.2f, 2.5f, 2.9f, 3.5f, 2.4f, 2.6f, 3.1f, 3.3f},
                                  {3.0f, 3.0f, 3.0f, 3.0f, 2.0f, 2.0f, 2.0f, 2.0f}};
    for (const auto& scales : scaleSets) {
        BatchRegister coordinates{};
        for (std::uint32_t lane = 0; lane < kBatchLanes; ++lane) {
            const std::uint32_t quad = lane / 4;
            coordinates.value[0][lane] = 0.11f * float(quad) + float(lane & 1) * scales[quad] / 32.0f;
            coordinates.value[1][lane] =
                0.93f - 0.07f * float(quad) + float(lane >> 1 & 1) * scales[quad + 4] / 64.0f;
        }
        if (&scales == &scaleSets[0])
            coordinates.value[1][13] = std::nanf("");
        // Filtered a quad at a time (wrapped and clamped) and sampled a lane at a time.
        for (const DWORD filter : {DWORD(D3DTEXF_LINEAR), DWORD(D3DTEXF_POINT)})
            for (const DWORD address : {DWORD(D3DTADDRESS_WRAP), DWORD(D3DTADDRESS_CLAMP)}) {
                TextureSampler sampler;
                sampler.bind(0, dynamic_cast<TextureResource*>(texture_.get()),
                             states(address, filter, D3DTEXF_LINEAR));
                for (const std::uint32_t groups : {4U, 3U}) {
                    LevelMemo batchMemo, groupMemo;
                    BatchRegister batch;
                    std::memset(&batch, 0x5A, sizeof batch);
                    const BatchRegister untouched = batch;
                    sampler.sampleBatch(0, TexldVariant::Plain, coordinates, batch, groups, batchMemo);
                    // Again with the level of detail the batch left remembered (the last set's quads all share it).
                    BatchRegister again = untouched;
                    sampler.sampleBatch(0, TexldVariant::Plain, coordinates, again, groups, batchMemo);
                    EXPECT_EQ(std::memcmp(&again, &batch, sizeof batch), 0)
                        << "set " << (&scales - scaleSets) << " filter " << filter << " address " << address
                        << " groups " << groups << " sampled again";
                    for (std::uint32_t group = 0; group < kBatchQuads; ++group) {
                        LaneRegister in, out;
                        for (int k = 0; k < 4; ++k)
                            std::memcpy(in.value[k], coordinates.value[k] + group * 4, sizeof in.value[k]);
                        sampler.sample(0, TexldVariant::Plain, in, out, groupMemo);
                        // Groups past `groups` are left as they were.
                        for (int k = 0; k < 4; ++k) {
                            const float* want = group < groups ? out.value[k] : untouched.value[k] + group * 4;
                            EXPECT_EQ(std::memcmp(want, batch.value[k] + group * 4, sizeof out.value[k]), 0)
                                << "set " << (&scales - scaleSets) << " filter " << filter << " address " << address
                                << " groups " << groups << " group " << group << " channel " << k;
                        }
                    }
                }
            }
    }
}

}
}
