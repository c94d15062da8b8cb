// DrawIndexedPrimitive on the device: the declaration types as the shaders read them, and the draws it refuses.
#include "platform/d3d9/shader/tests/TokenBuilder.h"
#include "platform/d3d9/tests/DeviceFixture.h"

#include <functional>

namespace d3d9sw::testing {
namespace {

using namespace tokens;

// Draws one quad through DrawIndexedPrimitive and checks the pixels that come back. The fixture
// binds a target, shaders, a stream and indices and opens a scene; a test then calls attribute()
// to fill the vertices and declare their second element, draw() to render, and pixel() or a read
// of the whole surface to compare. This vertex shader passes input 0 on as the position and input
// 1 as texture coordinate 0. attribute() has to come before the first draw, as SetUp neither
// writes the vertices nor sets a declaration.
const Tokens kVertexShader = {
    vertexVersion(0),
    instruction(kDcl, 2), inputUsage(D3DDECLUSAGE_TEXCOORD, 0), destination(kInput, 0),
    instruction(kDcl, 2), inputUsage(D3DDECLUSAGE_TEXCOORD, 1), destination(kInput, 1),
    instruction(kMov, 2), destination(kRastOut, kPositionOut), source(kInput, 0),
    instruction(kMov, 2), destination(kTexCrdOut, 0), source(kInput, 1),
    kEndToken,
};

// Samples s0 at t0.
const Tokens kSamplingShader = {
    pixelVersion(0),
    instruction(kDcl, 2), inputUsage(0), destination(kAddrOrTexture, 0),
    instruction(kDcl, 2), samplerType(2), destination(kSampler, 0),
    instruction(kTex, 3), destination(kTemp, 0), source(kAddrOrTexture, 0), source(kSampler, 0),
    instruction(kMov, 2), destination(kColorOut, 0), source(kTemp, 0),
    kEndToken,
};

// Writes the coordinate out as the colour. The four corners carry the same attribute, so
// interpolation leaves it constant and the whole quad takes one colour.
const Tokens kPixelShader = {
    pixelVersion(0),
    instruction(kDcl, 2), inputUsage(0), destination(kAddrOrTexture, 0),
    instruction(kMov, 2), destination(kColorOut, 0), source(kAddrOrTexture, 0),
    kEndToken,
};

constexpr UINT kSize = 8;
// 16 bytes of position and 16 for the attribute, so the widest type used here, FLOAT4, ends
// exactly where the next vertex begins.
constexpr UINT kStride = 32;
// Stored as A8R8G8B8 this lies in memory as the bytes 30 20 10 FF, the order the comparisons below
// use.
constexpr D3DCOLOR kCleared = 0xFF102030;

// A target-filling quad whose vertices carry a clip-space position and, 16 bytes on, an attribute of a given type.
class DrawCallTest : public DeviceTest {
protected:
    // Leaves everything but the vertex contents and the declaration ready, with the target cleared
    // to kCleared and the scene open, so a test can draw at once or prove that a refused draw
    // changed nothing.
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_EQ(device_->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, target_.out(),
                                              nullptr),
                  D3D_OK);
        ASSERT_EQ(device_->SetRenderTarget(0, target_.get()), D3D_OK);
        ASSERT_EQ(device_->CreateVertexShader(kVertexShader.data(), vertexShader_.out()), D3D_OK);
        ASSERT_EQ(device_->CreatePixelShader(kPixelShader.data(), pixelShader_.out()), D3D_OK);
        ASSERT_EQ(device_->SetVertexShader(vertexShader_.get()), D3D_OK);
        ASSERT_EQ(device_->SetPixelShader(pixelShader_.get()), D3D_OK);
        ASSERT_EQ(device_->CreateVertexBuffer(4 * kStride, 0, 0, D3DPOOL_MANAGED, vertices_.out(), nullptr), D3D_OK);
        ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, indices_.out(), nullptr), D3D_OK);
        // Two triangles over corners numbered 0 top left, 1 top right, 2 bottom left, 3 bottom
        // right; they share the edge from 1 to 2. The six 16-bit indices fill the 12-byte buffer
        // exactly.
        const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        void* data = nullptr;
        ASSERT_EQ(indices_->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, quad, sizeof quad);
        indices_->Unlock();
        ASSERT_EQ(device_->SetIndices(indices_.get()), D3D_OK);
        ASSERT_EQ(device_->SetStreamSource(0, vertices_.get(), 0, kStride), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }

    // A square A8R8G8B8 texture of one level that draws can target, and that level.
    void targetTexture(UINT side, Held<IDirect3DTexture9>& texture, Held<IDirect3DSurface9>& level)
    {
        // The render target usage is what lets the same texture be drawn into first and sampled
        // afterwards; Direct3D 9 accepts it only in the default pool.
        ASSERT_EQ(device_->CreateTexture(side, side, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         texture.out(), nullptr),
                  D3D_OK);
        ASSERT_EQ(texture->GetSurfaceLevel(0, level.out()), D3D_OK);
    }

    // Fills the vertices with the attribute bytes and declares the attribute as `type`.
    void attribute(BYTE type, const std::vector<std::uint8_t>& bytes)
    {
        void* data = nullptr;
        ASSERT_EQ(vertices_->Lock(0, 0, &data, 0), D3D_OK);
        // Bit 0 of the corner picks right over left and bit 1 bottom over top: corner 2 gives x =
        // -1, y = -1, the bottom left. With w = 1 these are the edges of clip space, so the quad
        // covers the whole viewport.
        for (int corner = 0; corner < 4; ++corner) {
            const float position[4] = {corner & 1 ? 1.0f : -1.0f, corner & 2 ? -1.0f : 1.0f, 0.5f, 1.0f};
            auto* vertex = static_cast<std::uint8_t*>(data) + corner * kStride;
            std::memcpy(vertex, position, sizeof position);
            // At most 16 bytes fit before the next vertex. A shorter attribute leaves the rest of
            // the slot as it was, which does not matter because the declared type limits what is
            // fetched.
            std::memcpy(vertex + 16, bytes.data(), bytes.size());
        }
        vertices_->Unlock();
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            {0, 16, type, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
            D3DDECL_END(),
        };
        // This holder ends with the function, so the draws that follow rely on the device keeping
        // the bound declaration alive.
        Held<IDirect3DVertexDeclaration9> declaration;
        ASSERT_EQ(device_->CreateVertexDeclaration(elements, declaration.out()), D3D_OK);
        ASSERT_EQ(device_->SetVertexDeclaration(declaration.get()), D3D_OK);
    }

    // The arguments promise indices within 0 to 3 and use six of them from index 0 on. The refusal
    // cases below vary these numbers one way at a time.
    HRESULT draw() { return device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2); }

    // The target's pixel (x, y) as B, G, R, A bytes.
    std::array<std::uint8_t, 4> pixel(UINT x, UINT y)
    {
        // Each call reads the entire target back, so this suits small targets; the tests on 64-row
        // targets read once and compare all pixels from that copy.
        const std::vector<std::uint8_t> rows = read(target_.get(), kSize * 4, kSize);
        std::array<std::uint8_t, 4> out{};
        std::memcpy(out.data(), rows.data() + (y * kSize + x) * 4, 4);
        return out;
    }

    Held<IDirect3DSurface9> target_;
    Held<IDirect3DVertexShader9> vertexShader_;
    Held<IDirect3DPixelShader9> pixelShader_;
    Held<IDirect3DVertexBuffer9> vertices_;
    Held<IDirect3DIndexBuffer9> indices_;
};

// Gives the raw bytes of the floats in memory order, four per value, in the form attribute()
// takes.
std::vector<std::uint8_t> floats(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Components a type lacks are filled from (0, 0, 0, 1), and x, y, z, w end up as R, G, B, A.
// FLOAT1 with 0.25 becomes (0.25, 0, 0, 1): 0.25 * 255 = 63.75 rounds to 64 in R, G and B are 0
// and A is 255, which reads 0, 0, 64, 255 in memory.
TEST_F(DrawCallTest, EachDeclarationTypeReachesTheShaderWithTheMissingComponentsFilledIn)
{
    struct Case {
        BYTE type;
        std::vector<std::uint8_t> bytes;
        std::array<std::uint8_t, 4> expected;  // B, G, R, A
    };
    // By the same scaling 0.5 gives 127.5, stored as 128, 0.75 gives 191.25, stored as 191, and
    // 0.125 gives 31.875, stored as 32. UBYTE4N divides by 255 on the way in, so its bytes come
    // back unchanged with the first and third swapped by the B, G, R, A order.
    const Case cases[] = {
        {D3DDECLTYPE_FLOAT1, floats({0.25f}), {0, 0, 64, 255}},
        {D3DDECLTYPE_FLOAT2, floats({0.25f, 0.5f}), {0, 128, 64, 255}},
        {D3DDECLTYPE_FLOAT3, floats({0.25f, 0.5f, 0.75f}), {191, 128, 64, 255}},
        {D3DDECLTYPE_FLOAT4, floats({0.25f, 0.5f, 0.75f, 0.125f}), {191, 128, 64, 32}},
        {D3DDECLTYPE_UBYTE4N, {255, 128, 0, 64}, {0, 128, 255, 64}},
    };
    // The target is not cleared between cases. Each draw has to cover all of it, or pixels of the
    // case before would remain and fail the comparison.
    for (const Case& c : cases) {
        attribute(c.type, c.bytes);
        ASSERT_EQ(draw(), D3D_OK);
        for (UINT y = 0; y < kSize; ++y)
            for (UINT x = 0; x < kSize; ++x)
                ASSERT_EQ(pixel(x, y), c.expected) << "type " << int(c.type) << " at " << x << "," << y;
    }
}

TEST_F(DrawCallTest, RefusesADrawItCannotDoAndLeavesTheTargetAlone)
{
    // White differs from kCleared in B, G and R, so a draw that got through despite an error code
    // would show in the pixel check.
    attribute(D3DDECLTYPE_FLOAT4, floats({1, 1, 1, 1}));
    Held<IDirect3DVertexBuffer9> shortBuffer;
    // Room for three vertices, 96 bytes, while the quad's vertex 3 needs bytes 96 to 127.
    ASSERT_EQ(device_->CreateVertexBuffer(3 * kStride, 0, 0, D3DPOOL_MANAGED, shortBuffer.out(), nullptr), D3D_OK);
    Held<IDirect3DSurface9> smallDepth;
    // Half the target's width at its full height, so only one dimension falls short.
    ASSERT_EQ(device_->CreateDepthStencilSurface(kSize / 2, kSize, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0,
                                                 smallDepth.out(), nullptr),
              D3D_OK);
    IDirect3DDevice9* d = device_;
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
    };
    // The numeric cases each break one rule. Three vertices from 0 allow indices 0 to 2, but the
    // quad uses 3; three from 1 allow 1 to 3, but it uses 0. Starting at index 3, two triangles
    // need indices 3 to 8 of a buffer that ends at 5. A base of -1 turns index 0 into vertex -1.
    // The strip would need only four indices, so it is the primitive type that is refused. A case
    // that changes device state puts it back before returning, since the next one builds on the
    // same bindings.
    const Case cases[] = {
        {"outside a scene", [&] { d->EndScene(); const HRESULT r = draw(); d->BeginScene(); return r; }},
        {"another primitive type", [&] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 0, 2); }},
        {"an index beyond the vertices", [&] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2); }},
        {"an index below the least", [&] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 1, 3, 0, 2); }},
        {"indices beyond the buffer", [&] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2); }},
        {"a negative first vertex", [&] { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 4, 0, 2); }},
        {"vertices beyond the stream", [&] {
             d->SetStreamSource(0, shortBuffer.get(), 0, kStride);
             const HRESULT r = draw();
             d->SetStreamSource(0, vertices_.get(), 0, kStride);
             return r;
         }},
        {"a depth surface smaller than the target", [&] {
             d->SetDepthStencilSurface(smallDepth.get());
             const HRESULT r = draw();
             // No depth surface is set by SetUp, so null is the state to return to.
             d->SetDepthStencilSurface(nullptr);
             return r;
         }},
        {"no pixel shader", [&] {
             d->SetPixelShader(nullptr);
             const HRESULT r = draw();
             d->SetPixelShader(pixelShader_.get());
             return r;
         }},
        {"no indices", [&] {
             d->SetIndices(nullptr);
             const HRESULT r = draw();
             d->SetIndices(indices_.get());
             return r;
         }},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the name in the
    // message tells which one it was.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), D3DERR_INVALIDCALL) << c.what;
        EXPECT_EQ(pixel(3, 3), (std::array<std::uint8_t, 4>{0x30, 0x20, 0x10, 0xFF})) << c.what;
    }
    // The unaltered draw must still succeed. This shows that the cases restored their state and
    // that the refusals came from what each case changed, not from a setup that could never draw.
    EXPECT_EQ(draw(), D3D_OK);
    EXPECT_EQ(pixel(3, 3), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
}

TEST_F(DrawCallTest, ADrawReadsWhatTheDrawsBeforeItWroteAfterItsResourcesAreReleased)
{
    // The texture is drawn into, then sampled far from where the sampling draw writes: rows 0 to 15 of the target
    // read row 48 of the texture, which a later band of the first draw writes when draws are held and drawn in bands.
    constexpr UINT side = 64;
    Held<IDirect3DTexture9> texture;
    Held<IDirect3DSurface9> level;
    // An ASSERT inside a helper only leaves the helper; the macro makes the test stop as well.
    ASSERT_NO_FATAL_FAILURE(targetTexture(side, texture, level));
    Held<IDirect3DSurface9> target;
    ASSERT_EQ(device_->CreateRenderTarget(side, side, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, target.out(),
                                          nullptr),
              D3D_OK);
    Held<IDirect3DPixelShader9> sampling;
    ASSERT_EQ(device_->CreatePixelShader(kSamplingShader.data(), sampling.out()), D3D_OK);

    // These four numbers serve twice. As a colour they store the bytes BF BF 40 FF (0.75 gives
    // 191, 0.25 gives 64); as a coordinate in the second draw they address u = 0.25 * 64 = 16 and
    // v = 0.75 * 64 = 48.
    attribute(D3DDECLTYPE_FLOAT4, floats({0.25f, 0.75f, 0.75f, 1.0f}));
    ASSERT_EQ(device_->SetRenderTarget(0, level.get()), D3D_OK);
    ASSERT_EQ(draw(), D3D_OK);
    // The texture stops being the render target before it is bound for sampling, so the second
    // draw never reads the surface it writes.
    ASSERT_EQ(device_->SetRenderTarget(0, target.get()), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, texture.get()), D3D_OK);
    ASSERT_EQ(device_->SetPixelShader(sampling.get()), D3D_OK);
    ASSERT_EQ(draw(), D3D_OK);
    // Nothing the draws used is held by the caller or bound any more when the pixels are read.
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(device_->SetPixelShader(pixelShader_.get()), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, target_.get()), D3D_OK);
    // Drops the test's own references now instead of at the end of the scope. Any draw still
    // pending must itself keep alive what it reads and writes.
    sampling.release()->Release();
    level.release()->Release();
    texture.release()->Release();

    // Only the target is still held here. The sampled texture has one colour throughout, so each
    // pixel must equal the colour of the first draw.
    const std::vector<std::uint8_t> rows = read(target.get(), side * 4, side);
    for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x)
            ASSERT_EQ(0, std::memcmp(rows.data() + (y * side + x) * 4, "\xBF\xBF\x40\xFF", 4)) << x << "," << y;
}

TEST_F(DrawCallTest, AWholeClearFollowedByDrawsReachesEveryRowAndEveryReader)
{
    // A 64-row target cleared, then drawn in rows 24 to 39 only: the clear reaches the rows no draw touches too; a
    // draw that samples a cleared texture reads it cleared; a surface the caller releases right after clearing it
    // leaves the draws after it whole.
    constexpr UINT side = 64;
    const char* drawn = "\xBF\xBF\x40\xFF";
    const char* cleared = "\x30\x20\x10\xFF";
    Held<IDirect3DSurface9> target;
    ASSERT_EQ(device_->CreateRenderTarget(side, side, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, target.out(),
                                          nullptr),
              D3D_OK);
    // Reads the target once and compares each pixel with the four bytes `expected` names for its
    // row. An ASSERT in here ends only the lambda, at the first wrong pixel; the test goes on.
    const auto expectRows = [&](const std::function<const char*(UINT)>& expected) {
        const std::vector<std::uint8_t> rows = read(target.get(), side * 4, side);
        for (UINT y = 0; y < side; ++y)
            for (UINT x = 0; x < side; ++x)
                ASSERT_EQ(0, std::memcmp(rows.data() + (y * side + x) * 4, expected(y), 4)) << x << "," << y;
    };
    attribute(D3DDECLTYPE_FLOAT4, floats({0.25f, 0.75f, 0.75f, 1.0f}));
    ASSERT_EQ(device_->SetRenderTarget(0, target.get()), D3D_OK);
    // Fills the target before the clear, so a row that the clear fails to reach keeps the drawn
    // colour and is caught.
    ASSERT_EQ(draw(), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0), D3D_OK);
    // Clip space maps onto the viewport, so the same quad now covers rows 24 to 39 at full width:
    // row 23 must stay cleared, 24 and 39 drawn, 40 cleared again.
    const D3DVIEWPORT9 middle = {0, 24, side, 16, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetViewport(&middle), D3D_OK);
    ASSERT_EQ(draw(), D3D_OK);
    expectRows([&](UINT y) { return y >= 24 && y < 40 ? drawn : cleared; });

    Held<IDirect3DTexture9> texture;
    Held<IDirect3DSurface9> level;
    ASSERT_NO_FATAL_FAILURE(targetTexture(side, texture, level));
    const D3DVIEWPORT9 whole = {0, 0, side, side, 0.0f, 1.0f};
    ASSERT_EQ(device_->SetRenderTarget(0, level.get()), D3D_OK);
    // The viewport is set after the target because binding target 0 in Direct3D 9 resets the
    // viewport to that surface's size.
    ASSERT_EQ(device_->SetViewport(&whole), D3D_OK);
    // The texture is drawn first and cleared second, so a sampling draw that missed the clear
    // would return the drawn colour.
    ASSERT_EQ(draw(), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, target.get()), D3D_OK);
    ASSERT_EQ(device_->SetViewport(&whole), D3D_OK);
    // Covers the target with the drawn colour. Otherwise rows still cleared from the first part
    // could pass for a correct sampling result.
    ASSERT_EQ(draw(), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, texture.get()), D3D_OK);
    // From here on the texture is no longer held by the test, only through its binding, and that
    // goes too before the pixels are read.
    level.release()->Release();
    texture.release()->Release();
    Held<IDirect3DPixelShader9> sampling;
    ASSERT_EQ(device_->CreatePixelShader(kSamplingShader.data(), sampling.out()), D3D_OK);
    ASSERT_EQ(device_->SetPixelShader(sampling.get()), D3D_OK);
    // As a coordinate this points at the middle of the texture.
    attribute(D3DDECLTYPE_FLOAT4, floats({0.5f, 0.5f, 0.0f, 1.0f}));
    ASSERT_EQ(draw(), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    expectRows([&](UINT) { return cleared; });

    Held<IDirect3DSurface9> dropped;
    ASSERT_EQ(device_->CreateRenderTarget(side, side, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, dropped.out(),
                                          nullptr),
              D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, dropped.get()), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, target.get()), D3D_OK);
    // The surface goes away after its clear and after being unbound, but before the next draw, so
    // a clear that is still pending must neither be lost track of nor disturb the draw into the
    // other target.
    dropped.release()->Release();
    ASSERT_EQ(device_->SetPixelShader(pixelShader_.get()), D3D_OK);
    attribute(D3DDECLTYPE_FLOAT4, floats({0.25f, 0.75f, 0.75f, 1.0f}));
    ASSERT_EQ(draw(), D3D_OK);
    // The target held the cleared colour throughout after the second part, so any row this draw
    // missed would show.
    expectRows([&](UINT) { return drawn; });
}

}
}
