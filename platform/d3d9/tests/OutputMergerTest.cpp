// The per-pixel end of a draw: stencil operations and faces, quantised depth, blend factors, masks and clamping.
#include "platform/d3d9/pipeline/OutputMerger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace d3d9sw {
namespace {

// One depth for each of the quad's four lanes. Calls that pass it use mask 1, so only lane 0
// counts. At 0.5 it falls between the stored depths 0 and 0xFFFFFF that the tests use, so LESS can
// be made to fail or pass by the stored word alone.
constexpr float kDepths[4] = {0.5f, 0.5f, 0.5f, 0.5f};

// Reads the four bytes at the start of the image, which is the whole texel (0, 0) in a 32-bit
// format. In D24S8 the low byte is the stencil and the 24 bits above it the depth.
std::uint32_t word(const Image& image) { std::uint32_t w; std::memcpy(&w, image.bits(), 4); return w; }
void setWord(Image& image, std::uint32_t w) { std::memcpy(image.bits(), &w, 4); }

// Runs a single pixel, lane 0 of the quad at (0, 0), through an OutputMerger and reads the texel
// back. The helpers build a new merger for each call and first overwrite the texel, so calls
// within a test don't depend on each other. The colour target holds floats, so blend results can
// be compared without rounding to bytes.
class OutputMergerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(colour_.allocate(D3DFMT_A32B32G32R32F, 2, 2), D3D_OK);
        ASSERT_EQ(depth_.allocate(D3DFMT_D24S8, 2, 2), D3D_OK);
    }

    // The stencil byte after one pixel at depth 0.5 ran against `stored` stencil and depth.
    std::uint32_t stencilAfter(const OutputState& state, std::uint32_t stored, bool clockwise = true)
    {
        setWord(depth_, stored);
        OutputMerger merger(state, colour_, &depth_);
        // The returned mask is dropped here, since the stencil operation shows in the stored byte
        // even when the pixel fails.
        merger.testDepthStencil(0, 0, 1, kDepths, clockwise);
        return word(depth_) & 0xFF;
    }

    Float4 blended(DWORD source, DWORD dest, const Float4& src, const Float4& dst)
    {
        // The destination colour has to be in the target before writeColours, which blends against
        // what it finds there.
        storeTexel(D3DFMT_A32B32G32R32F, colour_.bits(), dst);
        OutputState state;
        state.blend = true;
        state.sourceBlend = source;
        state.destBlend = dest;
        OutputMerger merger(state, colour_, nullptr);
        // Indexed by channel, then by lane. Only lane 0 is filled, which is enough because the
        // mask 1 passed to writeColours covers no other lane.
        QuadColours colours;
        for (int c = 0; c < 4; ++c)
            colours[c][0] = src[c];
        merger.writeColours(0, 0, 1, colours);
        return colour_.fetch(0, 0);
    }

    Image colour_;
    Image depth_;
};

TEST_F(OutputMergerTest, StencilOperationsSaturateWrapAndHonourTheWriteMask)
{
    struct Case {
        DWORD operation;
        std::uint32_t stored;
        std::uint32_t writeMask;
        std::uint32_t expected;
    };
    // The reference is 9, hence REPLACE gives 9. In the last case 0x35 inverts to 0xCA; the write
    // mask 0x0F takes the low digit A from that and keeps the high digit 3 of the stored byte,
    // giving 0x3A.
    const Case cases[] = {
        {D3DSTENCILOP_KEEP, 5, 0xFF, 5},      {D3DSTENCILOP_ZERO, 5, 0xFF, 0},
        {D3DSTENCILOP_REPLACE, 5, 0xFF, 9},   {D3DSTENCILOP_INCRSAT, 255, 0xFF, 255},
        {D3DSTENCILOP_DECRSAT, 0, 0xFF, 0},   {D3DSTENCILOP_INVERT, 5, 0xFF, 250},
        {D3DSTENCILOP_INCR, 255, 0xFF, 0},    {D3DSTENCILOP_DECR, 0, 0xFF, 255},
        {D3DSTENCILOP_INVERT, 0x35, 0x0F, 0x3A},
    };
    for (const Case& c : cases) {
        OutputState state;
        state.stencil = true;
        state.stencilRef = 9;
        state.stencilWriteMask = c.writeMask;
        // Only the pass operation is set, so the cases rely on the default state letting the pixel
        // through both the stencil comparison and the depth test.
        state.clockwise.pass = c.operation;
        EXPECT_EQ(stencilAfter(state, c.stored), c.expected) << "operation " << c.operation;
    }
}

TEST_F(OutputMergerTest, TheStencilTestAndDepthTestPickTheirOperationsAndTwoSidedModePicksTheFace)
{
    OutputState state;
    state.stencil = true;
    state.depthTest = true;
    state.depthFunction = D3DCMP_LESS;
    state.stencilRef = 1;
    // The order is comparison, stencil fail, depth fail, pass. The three operations differ, so the
    // resulting byte tells which path ran: 7 becomes 0, 1 becomes 2 or 1 stays 1.
    state.clockwise = {D3DCMP_EQUAL, D3DSTENCILOP_ZERO, D3DSTENCILOP_INCRSAT, D3DSTENCILOP_REPLACE};
    state.counterClockwise = {D3DCMP_ALWAYS, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, D3DSTENCILOP_INVERT};
    // Both words leave the low byte clear so that a stencil value can be ORed in. Depth 0.5 is
    // LESS than far and not LESS than near.
    const std::uint32_t far = 0xFFFFFF00, near = 0;
    EXPECT_EQ(stencilAfter(state, far | 7), 0u);            // stencil fails: 1 != 7
    EXPECT_EQ(stencilAfter(state, near | 1), 2u);           // depth fails
    EXPECT_EQ(stencilAfter(state, far | 1), 1u);            // both pass: replaced by the reference
    EXPECT_EQ(stencilAfter(state, far | 7, false), 0u);     // one-sided: the clockwise states for both faces
    state.twoSided = true;
    // ALWAYS lets the stencil test pass and 0.5 is nearer than far, so the pass operation INVERT
    // turns 0x07 into 0xF8.
    EXPECT_EQ(stencilAfter(state, far | 7, false), 0xF8u);  // two-sided: the counter-clockwise states
}

TEST_F(OutputMergerTest, DepthIsQuantisedToTwentyFourBitsBeforeItIsComparedAndWritten)
{
    // 0.5 times 16777215 is 8388607.5, and the expected value is that half rounded up. Values
    // outside 0 to 1 end at the nearest limit.
    EXPECT_EQ(quantiseDepth(0.5f), 8388608u);
    EXPECT_EQ(quantiseDepth(1.0f), 16777215u);
    EXPECT_EQ(quantiseDepth(-0.25f), 0u);
    EXPECT_EQ(quantiseDepth(2.0f), 16777215u);
    OutputState state;
    state.depthTest = true;
    state.depthWrite = true;
    // A value a float step away from 0.5 quantises to the same depth, so EQUAL holds.
    state.depthFunction = D3DCMP_EQUAL;
    setWord(depth_, quantiseDepth(0.5f) << 8);
    OutputMerger merger(state, colour_, &depth_);
    // The next float above 0.5 is 2^-24 larger. Scaled by 16777215 it lands just below 8388608.5,
    // so it still rounds to 8388608, the same step as 0.5.
    const float nearby[4] = {std::nextafter(0.5f, 1.0f), 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(merger.testDepthStencil(0, 0, 1, nearby, true), 1u);
    state.depthFunction = D3DCMP_LESS;
    // Built anew after the comparison changed. The EQUAL pass before it could only write back the
    // same quantised depth, so LESS now meets an equal value and returns an empty mask.
    OutputMerger less(state, colour_, &depth_);
    EXPECT_EQ(less.testDepthStencil(0, 0, 1, nearby, true), 0u);
}

TEST_F(OutputMergerTest, EachBlendFactorWeighsItsSideInFloat)
{
    // All the values are small binary fractions, so the products and sums below are exact and can
    // be compared with EXPECT_EQ.
    const Float4 src{1.0f, 0.5f, 0.0f, 0.5f};
    const Float4 dst{0.25f, 0.5f, 0.75f, 1.0f};
    struct Case {
        DWORD factor;
        Float4 onSource;  // the factor as the source side sees it
    };
    const Case cases[] = {
        {D3DBLEND_ZERO, {0, 0, 0, 0}},           {D3DBLEND_ONE, {1, 1, 1, 1}},
        {D3DBLEND_SRCCOLOR, {1, 0.5f, 0, 0.5f}}, {D3DBLEND_INVSRCCOLOR, {0, 0.5f, 1, 0.5f}},
        {D3DBLEND_SRCALPHA, {0.5f, 0.5f, 0.5f, 0.5f}}, {D3DBLEND_INVSRCALPHA, {0.5f, 0.5f, 0.5f, 0.5f}},
        {D3DBLEND_DESTALPHA, {1, 1, 1, 1}},      {D3DBLEND_INVDESTALPHA, {0, 0, 0, 0}},
        {D3DBLEND_DESTCOLOR, {0.25f, 0.5f, 0.75f, 1}}, {D3DBLEND_INVDESTCOLOR, {0.75f, 0.5f, 0.25f, 0}},
    };
    for (const Case& c : cases) {
        // With ZERO on the other side, the result is one side's product alone. The same factor is
        // then tried on the destination, where it must have the same value but weigh dst.
        const Float4 asSource = blended(c.factor, D3DBLEND_ZERO, src, dst);
        const Float4 asDest = blended(D3DBLEND_ZERO, c.factor, src, dst);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(asSource[i], src[i] * c.onSource[i]) << "factor " << c.factor << " channel " << i;
            EXPECT_EQ(asDest[i], dst[i] * c.onSource[i]) << "factor " << c.factor << " channel " << i;
        }
    }
    // Both sides at once: red is 1 * 0.5 + 0.25 * 0.5 = 0.625, and alpha, weighed like the
    // colours, is 0.5 * 0.5 + 1 * 0.5 = 0.75.
    const Float4 over = blended(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, src, dst);
    EXPECT_EQ(over, (Float4{0.625f, 0.5f, 0.375f, 0.75f}));
}

TEST(OutputMerger, UnormTargetsClampAndRoundWhileTheColourMaskKeepsChannels)
{
    Image target;
    ASSERT_EQ(target.allocate(D3DFMT_A8R8G8B8, 2, 2), D3D_OK);
    const std::uint8_t before[4] = {10, 20, 30, 40};  // B, G, R, A
    std::memcpy(target.bits(), before, 4);
    OutputState state;
    state.colourMask = 0x5;  // red and blue
    OutputMerger merger(state, target, nullptr);
    // Channels run red, green, blue, alpha here, while the target's bytes run blue first. Green
    // and alpha would store other bytes than 20 and 40 if the mask let them through.
    QuadColours colours = {{1.5f}, {0.5f}, {0.5f / 255.0f}, {-1.0f}};
    merger.writeColours(0, 0, 1, colours);
    const std::uint8_t* after = target.bits();
    EXPECT_EQ(after[2], 255);  // red clamped
    EXPECT_EQ(after[1], 20);   // green kept
    EXPECT_EQ(after[0], 1);    // blue rounded up from a half step
    EXPECT_EQ(after[3], 40);   // alpha kept
}

// A batch's quads, in any lanes of its rows and with any masks, store the bytes each stores alone; they go two at a
// time where the processor allows, an odd last one alone.
TEST(OutputMerger, ABatchOfQuadsStoresWhatEachQuadStoresAlone)
{
    constexpr std::uint32_t kLanes = 16;
    std::mt19937 random(77);
    // The range goes past 0 and 1 on both sides so that clamping is compared too.
    std::uniform_real_distribution<float> value(-0.25f, 1.25f);
    std::uniform_int_distribution<int> byte(0, 255);
    float rows[4][kLanes];
    for (auto& row : rows)
        for (float& c : row)
            c = value(random);
    // Lane 13 belongs to the first quad, whose lanes start at 12, so even a batch of one meets
    // this NaN. The one in alpha, lane 2, is covered by the second quad's mask 0x6.
    rows[0][13] = std::numeric_limits<float>::quiet_NaN();
    rows[3][2] = std::numeric_limits<float>::quiet_NaN();
    const float* const batch[4] = {rows[0], rows[1], rows[2], rows[3]};
    // Each entry is x, y, mask and first lane in the rows. Two quads share lane 4 but lie at
    // different places, and no two quads overlap in the target.
    const BatchQuad quads[] = {{0, 0, 0xF, 12}, {4, 2, 0x6, 0}, {2, 0, 0x9, 4}, {6, 0, 0xF, 8}, {0, 2, 0x1, 4}};
    struct Blend {
        DWORD source;
        DWORD dest;
        unsigned colourMask;
    };
    const Blend blends[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xF}, {D3DBLEND_ONE, D3DBLEND_ONE, 0xF},
        {D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTALPHA, 0xF}, {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0x7},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_DESTALPHA, 0xD}, {D3DBLEND_ZERO, D3DBLEND_SRCALPHA, 0xF},
    };
    std::vector<OutputState> states(1);
    for (const Blend& blend : blends) {
        // The reference holds only until the next emplace_back, which may move the vector's
        // elements.
        OutputState& state = states.emplace_back();
        state.blend = true;
        state.sourceBlend = blend.source;
        state.destBlend = blend.dest;
        state.colourMask = blend.colourMask;
    }
    states.emplace_back().colourMask = 0xB;
    for (const OutputState& state : states)
        for (std::uint32_t count : {1U, 2U, 4U, 5U}) {
            Image together, alone;
            ASSERT_EQ(together.allocate(D3DFMT_A8R8G8B8, 8, 4), D3D_OK);
            ASSERT_EQ(alone.allocate(D3DFMT_A8R8G8B8, 8, 4), D3D_OK);
            const std::size_t bytes = std::size_t(together.pitch()) * 4;
            // Both images start from the same random bytes, so blending reads equal destinations.
            // The comparison spans four whole rows by pitch, so a write outside a quad's mask
            // shows up as well.
            for (std::size_t i = 0; i < bytes; ++i)
                together.bits()[i] = alone.bits()[i] = std::uint8_t(byte(random));
            OutputMerger(state, together, nullptr).writeColours(quads, count, batch);
            OutputMerger one(state, alone, nullptr);
            for (std::uint32_t n = 0; n < count; ++n) {
                QuadColours colours;
                for (int c = 0; c < 4; ++c)
                    std::memcpy(colours[c], rows[c] + quads[n].lane, sizeof colours[c]);
                one.writeColours(quads[n].x, quads[n].y, quads[n].mask, colours);
            }
            EXPECT_EQ(std::memcmp(together.bits(), alone.bits(), bytes), 0)
                << "blend " << state.blend << " " << state.sourceBlend << "/" << state.destBlend << ", mask "
                << state.colourMask << ", " << count << " quads";
        }
}

}
}
