// Copies between surfaces: StretchRect scaling, UpdateSurface rectangles, Clear read back per format.
#include "platform/d3d9/ImageCopies.h"
#include "platform/d3d9/tests/DeviceFixture.h"

#include <cstring>
#include <random>

namespace d3d9sw::testing {
namespace {

// Carries test images as plain lists of red values, so that expected results can be written as
// short rows of numbers. The same list can be laid out as a row or as a column, which lets one set
// of cases exercise both axes of a copy.
class SurfaceCopies : public DeviceTest {
protected:
    // A lockable A8R8G8B8 target of one row whose red channel holds `reds`.
    IDirect3DSurface9* redRow(const std::vector<std::uint8_t>& reds, bool vertical, Held<IDirect3DSurface9>& out)
    {
        // A vertical image is 1 wide and n high, a horizontal one n wide and 1 high.
        const UINT n = UINT(reds.size());
        // The surface is created lockable so that it can be filled and read directly. The check is
        // an EXPECT because an ASSERT returns without a value and cannot be used in a function
        // that returns one.
        EXPECT_EQ(device_->CreateRenderTarget(vertical ? 1 : n, vertical ? n : 1, D3DFMT_A8R8G8B8,
                                              D3DMULTISAMPLE_NONE, 0, 1, out.out(), nullptr),
                  D3D_OK);
        std::vector<std::uint8_t> texels;
        // A8R8G8B8 is stored in memory as blue, green, red, alpha, which puts red at byte 2 of
        // each texel.
        for (std::uint8_t red : reds)
            texels.insert(texels.end(), {0, 0, red, 255});
        // The last argument is the bytes in one row of the source data: one texel for a column,
        // the whole list for a row.
        fill(out.get(), texels, vertical ? 4 : texels.size());
        // The pointer is only a convenience; `out` keeps the reference and must outlive its use.
        return out.get();
    }

    std::vector<std::uint8_t> reds(IDirect3DSurface9* surface, UINT n, bool vertical)
    {
        const std::vector<std::uint8_t> texels = read(surface, vertical ? 4 : 4 * n, vertical ? n : 1);
        std::vector<std::uint8_t> out;
        // Starts at the red byte of the first texel and steps by whole texels; the other channels
        // are not looked at.
        for (std::size_t i = 2; i < texels.size(); i += 4)
            out.push_back(texels[i]);
        return out;
    }
};

TEST_F(SurfaceCopies, StretchRectScalesUpDownAndBetweenSizes)
{
    // The values are unevenly spaced, so a wrong neighbour or weight changes the result. Each
    // target texel i samples the source at (i + 0.5) * 4 / size. For point sampling to 3 texels
    // that gives 0.67, 2 and 3.33, hence texels 0, 2 and 3: 0, 120, 240.
    const std::vector<std::uint8_t> source = {0, 60, 120, 240};
    const struct {
        D3DTEXTUREFILTERTYPE filter;
        // The length of the list also sets the size of the target. For linear filtering half a
        // texel is taken off the position first: to 3 texels the positions are 0.17, 1.5 and 2.83,
        // which blend to 10, 90 and 220. To 8 texels the first is -0.25, which clamps to texel 0.
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {D3DTEXF_POINT, {0, 0, 60, 60, 120, 120, 240, 240}},
        {D3DTEXF_POINT, {60, 240}},
        {D3DTEXF_POINT, {0, 120, 240}},
        {D3DTEXF_NONE, {0, 120, 240}},
        {D3DTEXF_POINT, {0, 60, 120, 240}},
        // Texel centres at half-integers, clamped at the edges.
        {D3DTEXF_LINEAR, {0, 15, 45, 75, 105, 150, 210, 240}},
        {D3DTEXF_LINEAR, {30, 180}},
        {D3DTEXF_LINEAR, {10, 90, 220}},
        {D3DTEXF_LINEAR, {0, 60, 120, 240}},
    };
    // Each case runs along x and then along y, so that scaling is checked separately on both axes.
    for (bool vertical : {false, true}) {
        Held<IDirect3DSurface9> from;
        redRow(source, vertical, from);
        for (const auto& c : cases) {
            Held<IDirect3DSurface9> to;
            // The target starts as 7, a value found in none of the expected lists, so a texel the
            // copy missed shows up.
            redRow(std::vector<std::uint8_t>(c.expected.size(), 7), vertical, to);
            // Null rectangles stand for the whole of each surface, so the scale comes from the two
            // sizes alone.
            ASSERT_EQ(device_->StretchRect(from.get(), nullptr, to.get(), nullptr, c.filter), D3D_OK);
            EXPECT_EQ(reds(to.get(), UINT(c.expected.size()), vertical), c.expected)
                << "filter " << c.filter << " to " << c.expected.size() << (vertical ? " rows" : " columns");
        }
    }
}

TEST_F(SurfaceCopies, StretchRectBetweenRectanglesLeavesTheRestAndConvertsFormats)
{
    Held<IDirect3DSurface9> from;
    Held<IDirect3DSurface9> to;
    redRow({0, 60, 120, 240}, false, from);
    redRow(std::vector<std::uint8_t>(8, 7), false, to);
    // Right and bottom are exclusive: this takes texels 1 and 2, with values 60 and 120.
    const RECT middle = {1, 0, 3, 1};
    // Four texels, 2 to 5, receive the two source texels, so each is doubled. Texels 0, 1, 6 and 7
    // lie outside and must keep their 7.
    const RECT into = {2, 0, 6, 1};
    ASSERT_EQ(device_->StretchRect(from.get(), &middle, to.get(), &into, D3DTEXF_POINT), D3D_OK);
    EXPECT_EQ(reds(to.get(), 8, false), (std::vector<std::uint8_t>{7, 7, 60, 60, 120, 120, 7, 7}));

    // The second half copies to a 16-bit float target at equal size, so only the format conversion
    // can alter values.
    Held<IDirect3DTexture9> half;
    Held<IDirect3DSurface9> level;
    Held<IDirect3DSurface9> back;
    ASSERT_EQ(device_->CreateTexture(4, 1, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT,
                                     half.out(), nullptr),
              D3D_OK);
    ASSERT_EQ(half->GetSurfaceLevel(0, level.out()), D3D_OK);
    ASSERT_EQ(device_->StretchRect(from.get(), nullptr, level.get(), nullptr, D3DTEXF_POINT), D3D_OK);
    // The default-pool texture is not locked directly. Its content goes through a system-memory
    // surface of the same size and format, as `GetRenderTargetData` requires.
    systemSurface(4, 1, D3DFMT_A16B16G16R16F, back);
    ASSERT_EQ(device_->GetRenderTargetData(level.get(), back.get()), D3D_OK);
    const std::vector<std::uint8_t> texels = read(back.get(), 32, 1);
    std::uint16_t red;
    // Texels are 8 bytes with red in the first two, so this reads the red of texel 3, whose source
    // value was 240.
    std::memcpy(&red, texels.data() + 3 * 8, 2);
    // 240 / 255 = 0.94118 lies in the range from 0.5 to 1, where halves are 1 / 2048 apart.
    // 0.94118 * 2048 = 1927.5, which rounds to 1928 = 1024 + 0x388. With the exponent bits 0x3800
    // that makes 0x3B88.
    EXPECT_EQ(red, 0x3B88);  // 240 / 255 as the nearest half: 0.9414
}

TEST_F(SurfaceCopies, UpdateSurfaceCopiesRectanglesToPoints)
{
    // The image has 8 * 8 * 4 = 256 bytes, so each byte value occurs exactly once and a copy from
    // or to the wrong place cannot match by chance.
    std::vector<std::uint8_t> pattern(8 * 8 * 4);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = std::uint8_t(i);
    // Covers columns 2 to 4 and rows 1 to 3, a 3 by 3 block whose corner is not on the diagonal,
    // so swapped x and y would show.
    const RECT part = {2, 1, 5, 4};
    // The block then fills columns 4 to 6 and rows 5 to 7, ending exactly on the last row of the
    // target.
    const POINT at = {4, 5};
    const struct {
        // A null rectangle means the whole source. A null point means the target's top left
        // corner, not the rectangle's own position in the source.
        const RECT* rect;
        const POINT* point;
    } cases[] = {{nullptr, nullptr}, {&part, nullptr}, {&part, &at}};
    for (const auto& c : cases) {
        // The objects are made anew for each case, so no texels from the previous copy remain in
        // the target.
        Held<IDirect3DSurface9> source;
        Held<IDirect3DTexture9> texture;
        Held<IDirect3DSurface9> level;
        Held<IDirect3DSurface9> back;
        systemSurface(8, 8, D3DFMT_A8R8G8B8, source);
        fill(source.get(), pattern, 32);
        ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         texture.out(), nullptr),
                  D3D_OK);
        ASSERT_EQ(texture->GetSurfaceLevel(0, level.out()), D3D_OK);
        ASSERT_EQ(device_->UpdateSurface(source.get(), c.rect, level.get(), c.point), D3D_OK);
        systemSurface(8, 8, D3DFMT_A8R8G8B8, back);
        ASSERT_EQ(device_->GetRenderTargetData(level.get(), back.get()), D3D_OK);
        // Texels outside the copied block are expected to be zero, the content of a newly created
        // target.
        std::vector<std::uint8_t> expected(pattern.size(), 0);
        const RECT from = c.rect ? *c.rect : RECT{0, 0, 8, 8};
        const POINT to = c.point ? *c.point : POINT{0, 0};
        for (LONG y = from.top; y < from.bottom; ++y) {
            // For `part` and `at`, source row 1 starts at byte 1 * 32 + 2 * 4 = 40 and goes to
            // byte 5 * 32 + 4 * 4 = 176, 12 bytes long.
            std::memcpy(&expected[std::size_t((to.y + y - from.top) * 32 + to.x * 4)], &pattern[std::size_t(y * 32 + from.left * 4)],
                        std::size_t(from.right - from.left) * 4);
        }
        EXPECT_EQ(read(back.get(), 32, 8), expected);
    }
}

TEST_F(SurfaceCopies, ClearWritesEveryChannelOfEveryColourFormat)
{
    // Gives the float formats' expected texels as raw bytes, so that all formats are compared in
    // the same way.
    const auto floats = [](std::initializer_list<float> values) {
        std::vector<std::uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    // The clear colour 0x80FF4000 has red 255, green 64, blue 0 and alpha 128; these are its green
    // and alpha as fractions.
    const float g = 64.0f / 255.0f;
    const float a = 128.0f / 255.0f;
    // Texels are listed in memory order, low byte first. For R5G6B5, red is 31 and green 64 / 255
    // * 63 = 15.8 rounds to 16, which gives 0xFA00. For A4R4G4B4, alpha 7.5 rounds to 8 and green
    // 3.8 to 4, which gives 0x8F40. Truncating instead of rounding would fail both.
    const struct {
        D3DFORMAT format;
        std::vector<std::uint8_t> texel;
    } cases[] = {
        {D3DFMT_A8R8G8B8, {0x00, 0x40, 0xFF, 0x80}},
        {D3DFMT_R5G6B5, {0x00, 0xFA}},
        {D3DFMT_A4R4G4B4, {0x40, 0x8F}},
        {D3DFMT_R32F, floats({1.0f})},
        {D3DFMT_G32R32F, floats({1.0f, g})},
        {D3DFMT_A32B32G32R32F, floats({1.0f, g, 0.0f, a})},
        {D3DFMT_G16R16F, {0x00, 0x3C, 0x04, 0x34}},
        {D3DFMT_A16B16G16R16F, {0x00, 0x3C, 0x04, 0x34, 0x00, 0x00, 0x04, 0x38}},
    };
    ASSERT_EQ(device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0), D3D_OK);  // not applied to clears
    for (const auto& c : cases) {
        for (D3DMULTISAMPLE_TYPE samples : {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_4_SAMPLES}) {
            Held<IDirect3DSurface9> target;
            Held<IDirect3DSurface9> resolved;
            Held<IDirect3DSurface9> back;
            ASSERT_EQ(device_->CreateRenderTarget(5, 3, c.format, samples, 0, 0, target.out(), nullptr), D3D_OK);
            // `Clear` works on the bound target and within the viewport. Binding resets the
            // viewport to the whole target, so all 15 texels are cleared.
            ASSERT_EQ(device_->SetRenderTarget(0, target.get()), D3D_OK);
            ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF4000, 1.0f, 0), D3D_OK);
            IDirect3DSurface9* readable = target.get();
            if (samples != D3DMULTISAMPLE_NONE) {  // resolved by a copy first
                renderTarget(5, 3, c.format, resolved);
                // After a clear the samples of a pixel are all equal, so resolving them must give
                // exactly the same texel as the single-sample case.
                ASSERT_EQ(device_->StretchRect(target.get(), nullptr, resolved.get(), nullptr, D3DTEXF_NONE), D3D_OK);
                readable = resolved.get();
            }
            systemSurface(5, 3, c.format, back);
            ASSERT_EQ(device_->GetRenderTargetData(readable, back.get()), D3D_OK);
            std::vector<std::uint8_t> expected;
            // 5 * 3 = 15 texels, packed without the row padding that the surface itself may have.
            for (int i = 0; i < 15; ++i)
                expected.insert(expected.end(), c.texel.begin(), c.texel.end());
            EXPECT_EQ(read(back.get(), 5 * c.texel.size(), 3), expected) << "format " << c.format << " samples " << samples;
        }
    }
}

// A depth clear keeps the stencil byte and a stencil clear the depth bits, in every texel of the rows named (wide
// and narrow steps alike) and in no other row.
TEST(DepthStencilFill, ClearsItsPartsOfTheRowsNamedAndKeepsTheRest)
{
    Image image;
    ASSERT_EQ(image.allocate(D3DFMT_D24S8, 7, 4), D3D_OK);
    // D24S8 keeps the 24-bit depth in the upper bits of the word and the stencil in the low byte.
    const std::uint32_t depth = quantiseDepth(0.25f) << 8;
    // `keep` masks the bits that must survive the clear and `set` holds those it writes. With both
    // flags nothing is kept.
    const struct {
        DWORD flags;
        std::uint32_t keep;
        std::uint32_t set;
    } cases[] = {{D3DCLEAR_ZBUFFER, 0xFF, depth}, {D3DCLEAR_STENCIL, 0xFFFFFF00, 0x5A},
                 {D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, depth | 0x5A}};
    // A fixed seed makes each run use the same words, so a failure can be repeated.
    std::mt19937 random(6);
    for (const auto& c : cases) {
        // The buffer spans the full pitch, row padding included, so that one copy fills the image
        // and the same index finds a texel in both.
        std::vector<std::uint32_t> before(std::size_t(image.pitch()) / 4 * image.height());
        for (std::uint32_t& word : before)
            word = std::uint32_t(random());
        std::memcpy(image.bits(), before.data(), before.size() * 4);
        // The stencil value 0x15A is wider than a byte; only its low 8 bits, 0x5A, may be written
        // and none may spill into the depth. The rows are given as first and one past the last, so
        // rows 1 and 2 are cleared.
        fillDepthStencil(image, c.flags, 0.25f, 0x15A, {1, 3});
        for (std::uint32_t y = 0; y < image.height(); ++y)
            for (std::uint32_t x = 0; x < image.width(); ++x) {
                const std::size_t at = std::size_t(y * image.pitch() / 4 + x);
                const std::uint32_t expected = y >= 1 && y < 3 ? (before[at] & c.keep) | c.set : before[at];
                std::uint32_t word;
                std::memcpy(&word, image.bits() + at * 4, 4);
                EXPECT_EQ(word, expected) << "flags " << c.flags << " at " << x << ", " << y;
            }
    }
}

// A fill of a large image (stored past the caches, in rows that start at any alignment) leaves each texel of the
// rows named as a fill of a one-texel image does, and every other row as it was.
TEST(ImageFill, LargeImagesHoldTheTexelsOfASmallFill)
{
    // Each of these images takes more than 4 MiB; R5G6B5 needs more rows for that because its
    // texels are only 2 bytes.
    const struct {
        D3DFORMAT format;
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {{D3DFMT_A8R8G8B8, 1023, 1100}, {D3DFMT_R5G6B5, 1021, 2100}, {D3DFMT_D24S8, 1025, 1030}};
    for (const auto& c : cases) {
        const bool depth = c.format == D3DFMT_D24S8;
        // Both images go through this one lambda with the same values, so any difference comes
        // from the image size and not from the arguments.
        const auto fill = [&](Image& image, ImageRows rows) {
            if (depth)
                fillDepthStencil(image, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0.75f, 0x33, rows);
            else
                fillColour(image, 0x80C04020, rows);
        };
        // The single texel supplies the expected bytes, so the test does not repeat the colour or
        // depth conversion.
        Image texel;
        ASSERT_EQ(texel.allocate(c.format, 1, 1), D3D_OK);
        fill(texel, {0, 1});
        Image image;
        ASSERT_EQ(image.allocate(c.format, c.width, c.height), D3D_OK);
        // The marker byte is written over the whole image, padding included, so that rows outside
        // the fill can be told apart.
        std::memset(image.bits(), 0xA5, std::size_t(image.byteSize()));
        // Leaves the first 3 and the last 2 rows alone; the uneven margins would reveal a range
        // counted from the wrong end.
        fill(image, {3, c.height - 2});
        const std::size_t texelBytes = formatInfo(c.format).blockBytes;
        // Wrong bytes are counted and checked once per format, as a check for each of several
        // million bytes would flood the output on failure.
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < c.height; ++y)
            for (std::size_t at = 0; at < c.width * texelBytes; ++at) {
                // `at % texelBytes` picks the matching byte within the texel, as the fill repeats
                // the same texel along the row.
                const std::uint8_t expected = y >= 3 && y < c.height - 2 ? texel.bits()[at % texelBytes] : 0xA5;
                wrong += image.bits()[y * image.pitch() + at] != expected;
            }
        EXPECT_EQ(wrong, 0u) << "format " << c.format;
    }
}

}
}
