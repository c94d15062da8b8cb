// Sampling of 2D and cube textures for a quad: derivatives from the quad, mip selection, filtering, addressing.
#include "platform/d3d9/pipeline/TextureSampler.h"

#include "platform/d3d9/pipeline/CpuFeatures.h"
#include "platform/d3d9/pipeline/QuadBilinear.h"
#include "platform/d3d9/pipeline/TexelAddressing.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9sw {

namespace {

float srgbToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The sRGB decoding of the 256 eight-bit values, which every sRGB texel of an 8-bit format is.
const std::array<float, 256>& srgbTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[i] = srgbToLinear(float(i) / 255.0f);
        return values;
    }();
    return table;
}

float decodeSrgb(float c)
{
    const float scaled = c * 255.0f;
    if (scaled >= 0.0f && scaled <= 255.0f && scaled == std::floor(scaled))
        return srgbTable()[std::size_t(scaled)];
    return srgbToLinear(c);
}

// Texels travel as four floats in one register, in the order their reader keeps them: blue, green, red, alpha for
// A8R8G8B8 bytes, red, green, blue, alpha otherwise. Filtering works on the four at once with the operations, and
// in the order, that it would use on each channel alone.
__m128 lerp(__m128 from, __m128 to, __m128 weight)
{
    return _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(to, from), weight));
}

// Four bytes, each divided by 255 as fetchTexel divides them.
__m128 unormBytes(const std::uint8_t* bytes)
{
    std::int32_t word;
    std::memcpy(&word, bytes, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i halves = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero);
    return _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(halves, zero)), _mm_set1_ps(255.0f));
}

// The reads of one texel layout: `texel` at addressed coordinates, `footprint` the 2x2 texels from (x, y) to
// (x + 1, y + 1) that lie inside the image.
template <class Layout>
struct TexelReads {
    static void footprint(const Image& image, std::uint32_t x, std::uint32_t y, __m128 (&out)[4])
    {
        out[0] = Layout::texel(image, x, y);
        out[1] = Layout::texel(image, x + 1, y);
        out[2] = Layout::texel(image, x, y + 1);
        out[3] = Layout::texel(image, x + 1, y + 1);
    }
};

struct Bgra8 : TexelReads<Bgra8> {
    static constexpr bool bgra = true;
    static const std::uint8_t* at(const Image& image, std::uint32_t x, std::uint32_t y)
    {
        return image.bits() + std::uint64_t(y) * image.pitch() + std::uint64_t(x) * 4;
    }
    static __m128 texel(const Image& image, std::uint32_t x, std::uint32_t y) { return unormBytes(at(image, x, y)); }
    static void footprint(const Image& image, std::uint32_t x, std::uint32_t y, __m128 (&out)[4])
    {
        const std::uint8_t* top = at(image, x, y);
        const std::uint8_t* bottom = top + image.pitch();
        out[0] = unormBytes(top);
        out[1] = unormBytes(top + 4);
        out[2] = unormBytes(bottom);
        out[3] = unormBytes(bottom + 4);
    }
};

struct Bgra8Srgb : TexelReads<Bgra8Srgb> {
    static constexpr bool bgra = true;
    static __m128 texel(const Image& image, std::uint32_t x, std::uint32_t y)
    {
        const std::uint8_t* t = Bgra8::at(image, x, y);
        const std::array<float, 256>& colour = srgbTable();
        return _mm_setr_ps(colour[t[0]], colour[t[1]], colour[t[2]], float(t[3]) / 255.0f);
    }
};

template <bool srgb>
struct AnyFormat : TexelReads<AnyFormat<srgb>> {
    static constexpr bool bgra = false;
    static __m128 texel(const Image& image, std::uint32_t x, std::uint32_t y)
    {
        Float4 value = image.fetch(x, y);
        if (srgb)
            for (int c = 0; c < 3; ++c)
                value[c] = decodeSrgb(value[c]);
        return _mm_loadu_ps(value.data());
    }
};

TexelLayout layoutOf(D3DFORMAT format, bool srgb)
{
    if (format == D3DFMT_A8R8G8B8)
        return srgb ? TexelLayout::Bgra8Srgb : TexelLayout::Bgra8;
    return srgb ? TexelLayout::AnySrgb : TexelLayout::Any;
}

struct FaceCoordinates {
    UINT face;
    float u;
    float v;
};

// The face a direction points at by its major axis, and the coordinates within it.
FaceCoordinates cubeFace(float x, float y, float z)
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float az = std::fabs(z);
    float sc, tc, ma;
    UINT face;
    if (ax >= ay && ax >= az) {
        face = x >= 0.0f ? 0 : 1;
        sc = x >= 0.0f ? -z : z;
        tc = -y;
        ma = ax;
    } else if (ay >= az) {
        face = y >= 0.0f ? 2 : 3;
        sc = x;
        tc = y >= 0.0f ? z : -z;
        ma = ay;
    } else {
        face = z >= 0.0f ? 4 : 5;
        sc = z >= 0.0f ? x : -x;
        tc = -y;
        ma = az;
    }
    const float inverse = ma > 0.0f ? 0.5f / ma : 0.0f;
    return {face, sc * inverse + 0.5f, tc * inverse + 0.5f};
}

// Coordinates on the face `face` for a direction, as the derivatives of a quad need them.
FaceCoordinates onFace(UINT face, float x, float y, float z)
{
    float sc, tc, ma;
    switch (face) {
    case 0: sc = -z; tc = -y; ma = x; break;
    case 1: sc = z; tc = -y; ma = -x; break;
    case 2: sc = x; tc = z; ma = y; break;
    case 3: sc = x; tc = -z; ma = -y; break;
    case 4: sc = x; tc = -y; ma = z; break;
    default: sc = -x; tc = -y; ma = -z; break;
    }
    const float inverse = ma != 0.0f ? 0.5f / std::fabs(ma) : 0.0f;
    return {face, sc * inverse + 0.5f, tc * inverse + 0.5f};
}

// The levels a sample at level of detail `lod` (log2 of the footprint in level-0 texels) reads.
[[gnu::always_inline]] inline LevelChoice chooseLevels(const SamplerUnit& unit, float lod)
{
    const UINT last = unit.levels - 1;
    const UINT base = std::min(unit.mostDetailedLevel, last);
    if (!(lod > 0.0f))
        return {base, unit.magFilter, false, 0.0f};
    if (unit.mipFilter == D3DTEXF_NONE)
        return {base, unit.minFilter, false, 0.0f};
    const float clamped = std::clamp(lod, float(base), float(last));
    if (unit.mipFilter != D3DTEXF_LINEAR)
        return {std::min(UINT(std::floor(clamped + 0.5f)), last), unit.minFilter, false, 0.0f};
    const UINT level = UINT(std::floor(clamped));
    const float weight = clamped - float(level);
    return {level, unit.minFilter, !(weight == 0.0f || level == last), weight};
}

// Filtering and mip selection for one sampler, its texel reads resolved at compile time.
template <class Layout>
class UnitSampler {
public:
    explicit UnitSampler(const SamplerUnit& unit)
        : unit_(unit),
          border_(Layout::bgra ? _mm_setr_ps(unit.border[2], unit.border[1], unit.border[0], unit.border[3])
                               : _mm_loadu_ps(unit.border.data()))
    {
    }

    // The texel at addressed coordinates, or the border colour for -1.
    __m128 read(const Image& image, int tx, int ty) const
    {
        if (tx < 0 || ty < 0)
            return border_;
        return Layout::texel(image, std::uint32_t(tx), std::uint32_t(ty));
    }

    __m128 filtered(const Image& image, float u, float v, DWORD filter) const
    {
        const float x = u * float(image.width());
        const float y = v * float(image.height());
        const int width = int(image.width()), height = int(image.height());
        if (filter != D3DTEXF_LINEAR)
            return read(image, addressTexel(floorToInt(x), width, unit_.address[0]),
                        addressTexel(floorToInt(y), height, unit_.address[1]));
        const float fx = x - 0.5f;
        const float fy = y - 0.5f;
        const int x0 = floorToInt(fx);
        const int y0 = floorToInt(fy);
        const __m128 ax = _mm_set1_ps(fx - std::floor(fx));
        const __m128 ay = _mm_set1_ps(fy - std::floor(fy));
        __m128 t[4];
        // A footprint inside the image addresses itself in every mode.
        if (unsigned(x0) < unsigned(width - 1) && unsigned(y0) < unsigned(height - 1)) {
            Layout::footprint(image, std::uint32_t(x0), std::uint32_t(y0), t);
        } else {
            const int tx0 = addressTexel(x0, width, unit_.address[0]);
            const int tx1 = addressTexel(x0 + 1, width, unit_.address[0]);
            const int ty0 = addressTexel(y0, height, unit_.address[1]);
            const int ty1 = addressTexel(y0 + 1, height, unit_.address[1]);
            t[0] = read(image, tx0, ty0);
            t[1] = read(image, tx1, ty0);
            t[2] = read(image, tx0, ty1);
            t[3] = read(image, tx1, ty1);
        }
        return lerp(lerp(t[0], t[1], ax), lerp(t[2], t[3], ax), ay);
    }

    __m128 atLod(UINT face, float u, float v, float lod) const
    {
        const LevelChoice choice = chooseLevels(unit_, lod);
        const __m128 near = filtered(unit_.image(face, choice.level), u, v, choice.filter);
        if (!choice.blend)
            return near;
        return lerp(near, filtered(unit_.image(face, choice.level + 1), u, v, choice.filter),
                    _mm_set1_ps(choice.weight));
    }

private:
    const SamplerUnit& unit_;
    __m128 border_;
};

// The level of detail of a quad whose longer screen derivative of (u, v) has the squared length `longer` (in level-0
// texels): its log2 plus the bias, with the levels it chooses; from `memo` when it holds the same length, else kept
// in it. Returned as a value, so that a fresh one is not read back from the memo it was just written into.
LevelMemo levelOf(const SamplerUnit& unit, float longer, LevelMemo& memo)
{
    std::uint32_t bits;
    std::memcpy(&bits, &longer, sizeof bits);
    if (memo.known && memo.longer == bits)
        return memo;
    const float lod = 0.5f * std::log2(longer) + unit.lodBias;
    const LevelMemo fresh{true, bits, lod, chooseLevels(unit, lod)};
    memo = fresh;
    return fresh;
}

// The level of detail of a quad at (u, v), as levelOf takes it.
LevelMemo quadLod(const SamplerUnit& unit, const float (&u)[kQuadLanes], const float (&v)[kQuadLanes],
                  LevelMemo& memo)
{
    const Image& top = unit.image(0, 0);
    const float width = float(top.width());
    const float height = float(top.height());
    const float dudx = (u[1] - u[0]) * width;
    const float dvdx = (v[1] - v[0]) * height;
    const float dudy = (u[2] - u[0]) * width;
    const float dvdy = (v[2] - v[0]) * height;
    return levelOf(unit, std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy), memo);
}

// The squared lengths that quadLod works out for each of a batch's quads at (u, v), a quad to a lane.
__m128 batchLongers(const SamplerUnit& unit, const float (&u)[kBatchLanes], const float (&v)[kBatchLanes])
{
    const Image& top = unit.image(0, 0);
    const __m128 width = _mm_set1_ps(float(top.width()));
    const __m128 height = _mm_set1_ps(float(top.height()));
    // Register n holds lane n of every quad.
    __m128 us[kQuadLanes], vs[kQuadLanes];
    for (std::uint32_t quad = 0; quad < kBatchQuads; ++quad) {
        us[quad] = _mm_load_ps(u + quad * kQuadLanes);
        vs[quad] = _mm_load_ps(v + quad * kQuadLanes);
    }
    _MM_TRANSPOSE4_PS(us[0], us[1], us[2], us[3]);
    _MM_TRANSPOSE4_PS(vs[0], vs[1], vs[2], vs[3]);
    const __m128 dudx = _mm_mul_ps(_mm_sub_ps(us[1], us[0]), width);
    const __m128 dvdx = _mm_mul_ps(_mm_sub_ps(vs[1], vs[0]), height);
    const __m128 dudy = _mm_mul_ps(_mm_sub_ps(us[2], us[0]), width);
    const __m128 dvdy = _mm_mul_ps(_mm_sub_ps(vs[2], vs[0]), height);
    const __m128 across = _mm_add_ps(_mm_mul_ps(dudx, dudx), _mm_mul_ps(dvdx, dvdx));
    const __m128 down = _mm_add_ps(_mm_mul_ps(dudy, dudy), _mm_mul_ps(dvdy, dvdy));
    // std::max(across, down): across unless down is greater.
    return _mm_max_ps(down, across);
}

// Samples the four lanes at their faces, coordinates and levels of detail.
template <class Layout>
void sampleLanes(const SamplerUnit& unit, const UINT (&faces)[kQuadLanes], const float (&u)[kQuadLanes],
                 const float (&v)[kQuadLanes], const float (&lods)[kQuadLanes], float (&out)[4][kShaderLanes])
{
    const UnitSampler<Layout> sampling(unit);
    __m128 lanes[kQuadLanes];
    for (int lane = 0; lane < kQuadLanes; ++lane)
        lanes[lane] = sampling.atLod(faces[lane], u[lane], v[lane], lods[lane]);
    _MM_TRANSPOSE4_PS(lanes[0], lanes[1], lanes[2], lanes[3]);
    // Register k now holds the layout's channel k of every lane.
    constexpr int channel[4] = {Layout::bgra ? 2 : 0, 1, Layout::bgra ? 0 : 2, 3};
    for (int k = 0; k < 4; ++k)
        _mm_storeu_ps(out[channel[k]], lanes[k]);
}

// Whether every lane of `lengths` holds the float whose bits are `bits`.
bool allOf(__m128 lengths, std::uint32_t bits)
{
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(lengths), _mm_set1_epi32(int(bits))))) ==
           0xF;
}

// Whether two choices read the same levels alike.
bool sameLevels(const LevelChoice& a, const LevelChoice& b)
{
    return a.level == b.level && a.filter == b.filter && a.blend == b.blend && a.weight == b.weight;
}

// Whether a full batch's choices all blend the same two levels with the same filter, whatever their weights.
bool blendsAlike(const LevelChoice (&choices)[kBatchQuads])
{
    for (const LevelChoice& choice : choices)
        if (!choice.blend || choice.level != choices[0].level || choice.filter != choices[0].filter)
            return false;
    return true;
}

// Groups `group` and `group + 1` of a batch's row.
const float (&pairRow(const float (&row)[kBatchLanes], std::uint32_t group))[2 * kQuadLanes]
{
    return *reinterpret_cast<const float(*)[2 * kQuadLanes]>(row + group * kQuadLanes);
}

// Group `group`'s four lanes of a batch's row.
const float (&quadRow(const float (&row)[kBatchLanes], std::uint32_t group))[kQuadLanes]
{
    return *reinterpret_cast<const float(*)[kQuadLanes]>(row + group * kQuadLanes);
}

// The four lanes of a 2D A8R8G8B8 texture filtered linearly at one level of detail, all at once.
void sampleQuad(const SamplerUnit& unit, const float (&u)[kQuadLanes], const float (&v)[kQuadLanes],
                const LevelChoice& choice, ChannelRows out)
{
    const Image& near = unit.image(0, choice.level);
    if (choice.blend)
        trilinearQuad(near, unit.image(0, choice.level + 1), u, v, unit.address[0], unit.address[1], choice.weight,
                      out);
    else
        bilinearQuad(near, u, v, unit.address[0], unit.address[1], out);
}

}

void TextureSampler::bind(UINT sampler, const TextureResource* texture, const std::array<DWORD, 14>& states)
{
    SamplerUnit& unit = units_[sampler];
    unit.images.clear();
    unit.levels = 0;
    unit.faces = 0;
    if (!texture)
        return;
    unit.cube = texture->faceCount() == 6;
    unit.faces = texture->faceCount();
    unit.levels = texture->levelCount();
    for (UINT face = 0; face < unit.faces; ++face)
        for (UINT level = 0; level < unit.levels; ++level)
            unit.images.push_back(&texture->level(face, level).image());
    unit.address[0] = states[D3DSAMP_ADDRESSU];
    unit.address[1] = states[D3DSAMP_ADDRESSV];
    unit.address[2] = states[D3DSAMP_ADDRESSW];
    if (unit.cube)
        unit.address[0] = unit.address[1] = D3DTADDRESS_CLAMP;
    unit.magFilter = states[D3DSAMP_MAGFILTER];
    unit.minFilter = states[D3DSAMP_MINFILTER];
    unit.mipFilter = states[D3DSAMP_MIPFILTER];
    std::memcpy(&unit.lodBias, &states[D3DSAMP_MIPMAPLODBIAS], sizeof unit.lodBias);
    unit.mostDetailedLevel = states[D3DSAMP_MAXMIPLEVEL];
    unit.srgb = states[D3DSAMP_SRGBTEXTURE] != 0;
    unit.layout = layoutOf(unit.images.front()->format(), unit.srgb);
    unit.quadFiltered = unit.layout == TexelLayout::Bgra8 && !unit.cube && unit.magFilter == D3DTEXF_LINEAR &&
                        unit.minFilter == D3DTEXF_LINEAR && unit.address[0] != D3DTADDRESS_BORDER &&
                        unit.address[1] != D3DTADDRESS_BORDER;
    const DWORD border = states[D3DSAMP_BORDERCOLOR];
    unit.border = {float(border >> 16 & 0xFF) / 255.0f, float(border >> 8 & 0xFF) / 255.0f,
                   float(border & 0xFF) / 255.0f, float(border >> 24) / 255.0f};
}

bool TextureSampler::samples(const Image& image) const
{
    for (const SamplerUnit& unit : units_)
        if (std::find(unit.images.begin(), unit.images.end(), &image) != unit.images.end())
            return true;
    return false;
}

void TextureSampler::replace(const Image& image, const Image& standIn)
{
    for (SamplerUnit& unit : units_)
        std::replace(unit.images.begin(), unit.images.end(), &image, &standIn);
}

void TextureSampler::pairRows() const
{
    if (!D3D9SW_QUAD_VECTOR_PATHS || !hasAvx512())
        return;
    for (const SamplerUnit& unit : units_)
        if (unit.quadFiltered && unit.address[0] == D3DTADDRESS_WRAP && unit.address[1] == D3DTADDRESS_WRAP)
            for (const Image* image : unit.images)
                image->pairRows();
}

void TextureSampler::sample(std::uint32_t stage, TexldVariant variant, const LaneRegister& in, LaneRegister& result)
{
    LevelMemo memo;
    sample(stage, variant, in, result, memo);
}

void TextureSampler::sample(std::uint32_t stage, TexldVariant variant, const LaneRegister& in, LaneRegister& result,
                            LevelMemo& memo) const
{
    const auto& coordinates = in.value;
    auto& out = result.value;
    const SamplerUnit* unit = stage < units_.size() ? &units_[stage] : nullptr;
    if (!unit || unit->levels == 0) {
        for (int lane = 0; lane < kQuadLanes; ++lane) {
            out[0][lane] = out[1][lane] = out[2][lane] = 0.0f;
            out[3][lane] = 1.0f;
        }
        return;
    }
    if (unit->quadFiltered && variant == TexldVariant::Plain)
        return sampleQuad(*unit, coordinates[0], coordinates[1],
                          quadLod(*unit, coordinates[0], coordinates[1], memo).choice, rowsOf(out));
    float c[3][kQuadLanes];
    for (int lane = 0; lane < kQuadLanes; ++lane) {
        const float scale = variant == TexldVariant::Projected ? 1.0f / coordinates[3][lane] : 1.0f;
        for (int i = 0; i < 3; ++i)
            c[i][lane] = coordinates[i][lane] * scale;
    }
    float u[kQuadLanes], v[kQuadLanes];
    UINT faces[kQuadLanes] = {0, 0, 0, 0};
    LevelMemo levels;
    if (unit->cube) {
        // The level of detail comes from all four lanes projected onto the first lane's face.
        const UINT face = cubeFace(c[0][0], c[1][0], c[2][0]).face;
        for (int lane = 0; lane < kQuadLanes; ++lane) {
            const FaceCoordinates projected = onFace(face, c[0][lane], c[1][lane], c[2][lane]);
            u[lane] = projected.u;
            v[lane] = projected.v;
        }
        levels = quadLod(*unit, u, v, memo);
        for (int lane = 0; lane < kQuadLanes; ++lane) {
            const FaceCoordinates own = cubeFace(c[0][lane], c[1][lane], c[2][lane]);
            faces[lane] = own.face;
            u[lane] = own.u;
            v[lane] = own.v;
        }
    } else {
        for (int lane = 0; lane < kQuadLanes; ++lane) {
            u[lane] = c[0][lane];
            v[lane] = c[1][lane];
        }
        levels = quadLod(*unit, u, v, memo);
    }
    if (unit->quadFiltered && variant != TexldVariant::Biased)
        return sampleQuad(*unit, u, v, levels.choice, rowsOf(out));
    const float lod = levels.lod;
    float lods[kQuadLanes];
    for (int lane = 0; lane < kQuadLanes; ++lane)
        lods[lane] = variant == TexldVariant::Biased ? lod + coordinates[3][lane] : lod;
    switch (unit->layout) {
    case TexelLayout::Bgra8: return sampleLanes<Bgra8>(*unit, faces, u, v, lods, out);
    case TexelLayout::Bgra8Srgb: return sampleLanes<Bgra8Srgb>(*unit, faces, u, v, lods, out);
    case TexelLayout::Any: return sampleLanes<AnyFormat<false>>(*unit, faces, u, v, lods, out);
    case TexelLayout::AnySrgb: return sampleLanes<AnyFormat<true>>(*unit, faces, u, v, lods, out);
    }
}

void TextureSampler::sampleBatch(std::uint32_t stage, TexldVariant variant, const BatchRegister& coordinates,
                                 BatchRegister& result, std::uint32_t groups, LevelMemo& memo) const
{
    const SamplerUnit* unit = stage < units_.size() ? &units_[stage] : nullptr;
    if (unit && unit->levels != 0 && unit->quadFiltered && variant == TexldVariant::Plain) {
        // The levels first, then the filters back to back.
        const __m128 lengths = batchLongers(*unit, coordinates.value[0], coordinates.value[1]);
        // Four quads whose lengths are the memo's take its levels at once.
        const LevelChoice& known = memo.choice;
        if (groups == kBatchQuads && memo.known && known.blend && allOf(lengths, memo.longer)) {
            const float weight = known.weight;
            return trilinearQuadBatch(unit->image(0, known.level), unit->image(0, known.level + 1),
                                      coordinates.value[0], coordinates.value[1], unit->address[0],
                                      unit->address[1], {weight, weight, weight, weight},
                                      {result.value[0], kBatchLanes});
        }
        alignas(16) float longers[kBatchQuads];
        _mm_store_ps(longers, lengths);
        // The memo worked on in a local, so that a choice is not read back from the memo's fields just written.
        LevelMemo last = memo;
        LevelChoice choices[kBatchQuads];
        for (std::uint32_t group = 0; group < groups; ++group)
            choices[group] = levelOf(*unit, longers[group], last).choice;
        memo = last;
        // Four quads that blend the same levels are filtered as a batch, each with its weight.
        if (groups == kBatchQuads && blendsAlike(choices))
            return trilinearQuadBatch(unit->image(0, choices[0].level), unit->image(0, choices[0].level + 1),
                                      coordinates.value[0], coordinates.value[1], unit->address[0],
                                      unit->address[1],
                                      {choices[0].weight, choices[1].weight, choices[2].weight, choices[3].weight},
                                      {result.value[0], kBatchLanes});
        for (std::uint32_t group = 0; group < groups; ++group) {
            const LevelChoice& choice = choices[group];
            const ChannelRows out{result.value[0] + group * kQuadLanes, kBatchLanes};
            // Two quads that blend the same levels alike are filtered as a pair.
            if (group + 1 < groups && choice.blend && sameLevels(choice, choices[group + 1])) {
                trilinearQuadPair(unit->image(0, choice.level), unit->image(0, choice.level + 1),
                                  pairRow(coordinates.value[0], group), pairRow(coordinates.value[1], group),
                                  unit->address[0], unit->address[1], choice.weight, out);
                ++group;
                continue;
            }
            sampleQuad(*unit, quadRow(coordinates.value[0], group), quadRow(coordinates.value[1], group), choice,
                       out);
        }
        return;
    }
    sampleEachGroup(coordinates, result, groups,
                    [&](const LaneRegister& in, LaneRegister& out) { sample(stage, variant, in, out, memo); });
}

}
