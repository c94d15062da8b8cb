// The per-pixel end of a draw: stencil and depth tests with their writes, blending, the colour mask, the store.
#include "platform/d3d9/pipeline/OutputMerger.h"

#include "platform/d3d9/pipeline/CpuFeatures.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9sw {

namespace {

// Colours for these formats are clamped to [0, 1] before blending; for the others writeColours
// blends them as shaded.
bool isUnorm(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_A4R4G4B4;
}

// The blend factor `factor` for channel `channel` (3 is alpha).
float blendFactor(DWORD factor, const Float4& source, const Float4& dest, int channel)
{
    // Colour factors follow the channel, while alpha factors take index 3 for all four; for
    // channel 3 the two are the same.
    switch (factor) {
    case D3DBLEND_ZERO: return 0.0f;
    case D3DBLEND_ONE: return 1.0f;
    case D3DBLEND_SRCCOLOR: return source[channel];
    case D3DBLEND_INVSRCCOLOR: return 1.0f - source[channel];
    case D3DBLEND_SRCALPHA: return source[3];
    case D3DBLEND_INVSRCALPHA: return 1.0f - source[3];
    case D3DBLEND_DESTALPHA: return dest[3];
    case D3DBLEND_INVDESTALPHA: return 1.0f - dest[3];
    case D3DBLEND_DESTCOLOR: return dest[channel];
    case D3DBLEND_INVDESTCOLOR: return 1.0f - dest[channel];
    default: return 0.0f;
    }
}

// The blend factor `factor` of every lane for channel `channel`, from the lanes' source and destination channels;
// V is a vector of 4 or 8 floats (given back through `out`: GCC warns of eight floats returned without AVX).
template <class V>
[[gnu::always_inline]] inline void blendFactors(DWORD factor, const V (&source)[4], const V (&dest)[4], int channel,
                                                V& out)
{
    // Adding a scalar to a zero vector spreads it over every lane, whatever the width of V.
    const V one = V{} + 1.0f;
    // These cases must match blendFactor one for one, or A8R8G8B8 targets would blend differently
    // from the formats that go through blendPixel.
    switch (factor) {
    case D3DBLEND_ZERO: out = V{}; break;
    case D3DBLEND_ONE: out = one; break;
    case D3DBLEND_SRCCOLOR: out = source[channel]; break;
    case D3DBLEND_INVSRCCOLOR: out = one - source[channel]; break;
    case D3DBLEND_SRCALPHA: out = source[3]; break;
    case D3DBLEND_INVSRCALPHA: out = one - source[3]; break;
    case D3DBLEND_DESTALPHA: out = dest[3]; break;
    case D3DBLEND_INVDESTALPHA: out = one - dest[3]; break;
    case D3DBLEND_DESTCOLOR: out = dest[channel]; break;
    case D3DBLEND_INVDESTCOLOR: out = one - dest[channel]; break;
    default: out = V{}; break;
    }
}

// The lanes' colours blended with the destination's by the two factors, as source * sourceFactor + dest * destFactor
// per lane and channel, not yet clamped.
template <class V>
[[gnu::always_inline]] inline void blendLanes(DWORD sourceFactor, DWORD destFactor, V (&colour)[4], const V (&dest)[4])
{
    // Gathered apart, so that every factor is taken from colours not yet blended. With source
    // alpha and its inverse, red 0.8 at alpha 0.25 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5.
    V blended[4];
    for (int c = 0; c < 4; ++c) {
        V onSource, onDest;
        blendFactors(sourceFactor, colour, dest, c, onSource);
        blendFactors(destFactor, colour, dest, c, onDest);
        blended[c] = colour[c] * onSource + dest[c] * onDest;
    }
    for (int c = 0; c < 4; ++c)
        colour[c] = blended[c];
}

// Clamped to [0, 1], NaN to 0, as unorm targets store colours (a zero may lose its sign, which no byte keeps).
__m128 unormClamp(__m128 c) { return _mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(1.0f)); }

}

// The incoming side is `value` and the stored side `reference`: testPixel passes the new depth, or
// the masked stencil reference, on the left. D3DCMP_LESS with stencil reference 1 thus passes over
// a stored 3.
bool compare(DWORD function, std::uint32_t value, std::uint32_t reference)
{
    switch (function) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    // D3DCMP_ALWAYS lands here, as does a number that names no function.
    default: return true;
    }
}

OutputMerger::OutputMerger(const OutputState& state, Image& colour, Image* depthStencil)
    : state_(state),
      colour_(colour),
      depthStencil_(depthStencil),
      unorm_(isUnorm(colour.format())),
      bgra8_(colour.format() == D3DFMT_A8R8G8B8),
      texelBytes_(formatInfo(colour.format()).blockBytes)
{
    // Changes only the merger's own copy of the state, so that without a depth-stencil image
    // neither test is asked for.
    if (!depthStencil_) {
        state_.depthTest = false;
        state_.stencil = false;
    }
    // Must follow the block above, so that a missing image ends depth writes too. Direct3D 9
    // writes depth only while the depth test is on.
    if (!state_.depthTest)
        state_.depthWrite = false;
    // The stencil is the low byte of the word; a wider write mask would reach into the depth bits
    // above it in testPixel.
    state_.stencilRef &= 0xFF;
    state_.stencilReadMask &= 0xFF;
    state_.stencilWriteMask &= 0xFF;
}

bool OutputMerger::writesNothing() const
{
    // An enabled stencil counts as a write even when all its operations are KEEP, so a true result
    // is certain but a false one may be cautious.
    return (state_.colourMask & 0xF) == 0 && !state_.depthWrite && !state_.stencil;
}

std::uint32_t OutputMerger::stencilResult(DWORD operation, std::uint32_t stencil) const
{
    // The SAT forms stop at the ends and the others wrap: from 255, INCRSAT stays at 255 and INCR
    // gives 0; from 0, DECRSAT stays at 0 and DECR gives 255.
    switch (operation) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return state_.stencilRef;
    case D3DSTENCILOP_INCRSAT: return std::min<std::uint32_t>(stencil + 1, 0xFF);
    case D3DSTENCILOP_DECRSAT: return stencil == 0 ? 0 : stencil - 1;
    case D3DSTENCILOP_INVERT: return ~stencil & 0xFF;
    case D3DSTENCILOP_INCR: return (stencil + 1) & 0xFF;
    case D3DSTENCILOP_DECR: return (stencil - 1) & 0xFF;
    default: return stencil;
    }
}

// Tests one pixel whose D24S8 word is `stored` (depth in the high 24 bits) and updates the word.
bool OutputMerger::testPixel(std::uint32_t& stored, float depth, const StencilFace& face) const
{
    const std::uint32_t stencil = stored & 0xFF;
    const std::uint32_t storedDepth = stored >> 8;
    DWORD operation = D3DSTENCILOP_KEEP;
    bool passed = true;
    // The stencil goes first: when it fails, the depth comparison is skipped and the face's `fail`
    // operation stands.
    if (state_.stencil &&
        !compare(face.function, state_.stencilRef & state_.stencilReadMask, stencil & state_.stencilReadMask)) {
        operation = face.fail;
        passed = false;
    }
    // The 0 used with the depth test off is never stored, because the constructor turns depthWrite
    // off along with the test.
    const std::uint32_t newDepth = state_.depthTest ? quantiseDepth(depth) : 0;
    if (passed && state_.depthTest && !compare(state_.depthFunction, newDepth, storedDepth)) {
        operation = face.depthFail;
        passed = false;
    } else if (passed) {
        // Reached only if both tests passed or were off; a stencil failure takes neither branch.
        operation = face.pass;
    }
    std::uint32_t word = stored;
    if (state_.stencil && operation != D3DSTENCILOP_KEEP) {
        const std::uint32_t written = stencilResult(operation, stencil);
        // Only bits in the write mask change, and the depth above them is kept: a stored 0x5A with
        // mask 0x0F and result 0xFF becomes 0x5F.
        word = (word & ~state_.stencilWriteMask) | (written & state_.stencilWriteMask);
    }
    // Takes the low byte from `word`, not `stored`, so the stencil just updated survives the depth
    // write.
    if (passed && state_.depthWrite)
        word = (word & 0xFF) | newDepth << 8;
    // Stored for a failed pixel too, since the `fail` and `depthFail` operations may have changed
    // its stencil.
    stored = word;
    return passed;
}

// testDepthStencil with the stencil on: each lane by testPixel.
unsigned OutputMerger::testStencil(int x, int y, unsigned mask, const float (&depths)[kQuadLanes], bool clockwise)
{
    // With two-sided stencil off, both windings use the clockwise face's settings.
    const StencilFace& face = clockwise || !state_.twoSided ? state_.clockwise : state_.counterClockwise;
    unsigned passed = 0;
    for (int lane = 0; lane < kQuadLanes; ++lane) {
        if (!(mask >> lane & 1))
            continue;
        std::uint8_t* at = depthAt(x, y, lane);
        std::uint32_t word;
        // Copied as bytes, so the image's storage needs neither the alignment nor the type of a
        // 32-bit word.
        std::memcpy(&word, at, 4);
        if (testPixel(word, depths[lane], face))
            passed |= 1U << lane;
        std::memcpy(at, &word, 4);
    }
    return passed;
}

Float4 OutputMerger::blendPixel(const Float4& source, const std::uint8_t* texel) const
{
    const Float4 dest = fetchTexel(colour_.format(), texel, 0, 0, 0);
    Float4 result;
    for (int channel = 0; channel < 4; ++channel)
        result[channel] = source[channel] * blendFactor(state_.sourceBlend, source, dest, channel) +
                          dest[channel] * blendFactor(state_.destBlend, source, dest, channel);
    return result;
}

// writeColours for A8R8G8B8, the four lanes at once with the operations of one lane alone.
void OutputMerger::writeBgra8(int x, int y, unsigned mask, const QuadColours& colours)
{
    const unsigned channels = state_.colourMask & 0xF;
    __m128 colour[4];
    // The max gives its second operand when either is NaN, so zero must stand second for NaN to
    // become 0.
    for (int c = 0; c < 4; ++c)
        colour[c] = unormClamp(_mm_loadu_ps(colours[c]));
    // An opaque write of all four channels needs nothing from the target, so the read is skipped.
    if (state_.blend || channels != 0xF) {
        const __m128i words = loadQuad(colourAt(x, y, 0), colour_.pitch(), mask);
        __m128 dest[4];
        constexpr int shifts[4] = {16, 8, 0, 24};  // red, green, blue, alpha
        for (int c = 0; c < 4; ++c) {
            const __m128i bytes = _mm_and_si128(_mm_srl_epi32(words, _mm_cvtsi32_si128(shifts[c])), _mm_set1_epi32(0xFF));
            dest[c] = _mm_div_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(255.0f));
        }
        if (state_.blend) {
            blendLanes(state_.sourceBlend, state_.destBlend, colour, dest);
            // The sum can leave the range again: ONE with ONE over 0.75 and 0.5 gives 1.25, which
            // would spill into the next byte when packed.
            for (int c = 0; c < 4; ++c)
                colour[c] = unormClamp(colour[c]);
        }
        // Comes after blending, because a masked channel's source value, alpha above all, may
        // still serve as a factor for the others. The old byte survives the round trip: 200 / 255
        // * 255 + 0.5 truncates to 200.
        for (int c = 0; c < 4; ++c)
            if (!(channels >> c & 1))
                colour[c] = dest[c];
    }
    // toUnorm: clamped (every colour is by now, and the bytes read back are within range), times 255, plus a half,
    // truncated.
    __m128i bytes[4];
    // For example, 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
    for (int c = 0; c < 4; ++c)
        bytes[c] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(colour[c], _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    // The bytes can be joined without masks because each lies within 0 to 255.
    const __m128i words = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(bytes[0], 16), _mm_slli_epi32(bytes[1], 8)),
                                       _mm_or_si128(bytes[2], _mm_slli_epi32(bytes[3], 24)));
    storeQuad(colourAt(x, y, 0), colour_.pitch(), mask, words);
}

// writeBgra8 of two quads side by side in eight lanes, each lane with the operations of one lane alone.
[[gnu::target("avx2")]] void OutputMerger::writeBgra8Pair(const BatchQuad (&quads)[2], const float* const (&rows)[4])
{
    const unsigned channels = state_.colourMask & 0xF;
    __m256 colour[4];
    for (int c = 0; c < 4; ++c) {
        // Each quad brings its own starting lane, so the two need not be neighbours in the rows.
        const __m256 shaded =
            _mm256_setr_m128(_mm_loadu_ps(rows[c] + quads[0].lane), _mm_loadu_ps(rows[c] + quads[1].lane));
        // Zero stands second here as well, for the sake of NaN.
        colour[c] = _mm256_min_ps(_mm256_max_ps(shaded, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    }
    if (state_.blend || channels != 0xF) {
        // Both quads are read before either is stored, so they must not cover the same pixel: the
        // second would blend with the colour from before the first.
        const __m256i words =
            _mm256_setr_m128i(loadQuad(colourAt(quads[0].x, quads[0].y, 0), colour_.pitch(), quads[0].mask),
                              loadQuad(colourAt(quads[1].x, quads[1].y, 0), colour_.pitch(), quads[1].mask));
        __m256 dest[4];
        constexpr int shifts[4] = {16, 8, 0, 24};  // red, green, blue, alpha
        for (int c = 0; c < 4; ++c) {
            const __m256i bytes =
                _mm256_and_si256(_mm256_srl_epi32(words, _mm_cvtsi32_si128(shifts[c])), _mm256_set1_epi32(0xFF));
            dest[c] = _mm256_div_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(255.0f));
        }
        if (state_.blend) {
            blendLanes(state_.sourceBlend, state_.destBlend, colour, dest);
            for (int c = 0; c < 4; ++c)
                colour[c] = _mm256_min_ps(_mm256_max_ps(colour[c], _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
        }
        // As in writeBgra8, the masked channels are put back only once the factors have been used.
        for (int c = 0; c < 4; ++c)
            if (!(channels >> c & 1))
                colour[c] = dest[c];
    }
    __m256i bytes[4];
    for (int c = 0; c < 4; ++c)
        bytes[c] = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(colour[c], _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
    const __m256i words =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(bytes[0], 16), _mm256_slli_epi32(bytes[1], 8)),
                        _mm256_or_si256(bytes[2], _mm256_slli_epi32(bytes[3], 24)));
    // The low half holds the first quad and the high half the second, as they were loaded.
    storeQuad(colourAt(quads[0].x, quads[0].y, 0), colour_.pitch(), quads[0].mask, _mm256_castsi256_si128(words));
    storeQuad(colourAt(quads[1].x, quads[1].y, 0), colour_.pitch(), quads[1].mask,
              _mm256_extracti128_si256(words, 1));
}

void OutputMerger::writeColours(const BatchQuad* quads, std::uint32_t count, const float* const (&rows)[4])
{
    const bool wide = hasAvx2();
    std::uint32_t n = 0;
    // A batch of 5 goes as two pairs and leaves one quad to the loop below. With no channel to
    // write the pairs are skipped, and the single-quad call returns at once.
    if (wide && bgra8_ && (state_.colourMask & 0xF) != 0)
        for (; n + 2 <= count; n += 2)
            writeBgra8Pair({quads[n], quads[n + 1]}, rows);
    for (; n < count; ++n) {
        QuadColours colours;
        // Gathers the quad's four lanes of each channel from the batch's rows into the layout the
        // single-quad call takes.
        for (int c = 0; c < 4; ++c)
            std::memcpy(colours[c], rows[c] + quads[n].lane, sizeof colours[c]);
        writeColours(quads[n].x, quads[n].y, quads[n].mask, colours);
    }
}

void OutputMerger::writeColours(int x, int y, unsigned mask, const QuadColours& colours)
{
    const unsigned channels = state_.colourMask & 0xF;
    if (channels == 0)
        return;
    if (bgra8_)
        return writeBgra8(x, y, mask, colours);
    for (int lane = 0; lane < kQuadLanes; ++lane) {
        if (!(mask >> lane & 1))
            continue;
        std::uint8_t* texel = colourAt(x, y, lane);
        Float4 colour{colours[0][lane], colours[1][lane], colours[2][lane], colours[3][lane]};
        // NaN is tested by itself because std::clamp, whose comparisons are all false for it,
        // would let it through.
        if (unorm_)
            for (float& c : colour)
                c = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
        if (state_.blend)
            colour = blendPixel(colour, texel);
        // Follows the blend for the same reason as in writeBgra8; the texel is still the old one,
        // as it is stored only below.
        if (channels != 0xF) {
            const Float4 dest = fetchTexel(colour_.format(), texel, 0, 0, 0);
            for (int channel = 0; channel < 4; ++channel)
                if (!(channels >> channel & 1))
                    colour[channel] = dest[channel];
        }
        storeTexel(colour_.format(), texel, colour);
    }
}

}
