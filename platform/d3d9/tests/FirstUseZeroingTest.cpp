// Surfaces on memory that earlier surfaces of their size filled: every path that reads a surface, or writes only part
// of it, sees zeroes wherever nothing was written; full clears and copies leave no old byte, row padding included.
#include "platform/d3d9/Image.h"
#include "platform/d3d9/tests/DeviceFixture.h"

#include <functional>

namespace d3d9sw::testing {
namespace {

// Rows of 520 bytes in a pitch of 528, over 1 MB: images large enough for their memory to be reused.
constexpr UINT kWidth = 130;
// At 528 bytes a row this makes 1,081,344 bytes, just above 1 MB (1,048,576).
constexpr UINT kHeight = 2048;
constexpr UINT kCorner = 16;
// Four different bytes, none of them zero, so a swapped channel or a missed write is visible.
constexpr D3DCOLOR kColour = 0x11223344;
// Differs from zero, from each byte of kColour and from white, so a leftover byte cannot pass for
// an expected one.
constexpr std::uint8_t kOld = 0xAB;

// What a case leaves: `columns` x `rows` texels of `texel` from the top left corner, zeroes elsewhere.
struct Written {
    // The defaults describe a surface that nothing was written to: no texel lies inside and every
    // byte must be zero.
    UINT columns = 0;
    UINT rows = 0;
    D3DCOLOR texel = 0;
};

// Each case runs between leaveOldBytes(), which fills and frees memory of the right size, and
// park(), which unbinds what the case used. The helpers between them create surfaces without
// touching their contents, and readBack() returns the bytes to compare.
class FirstUseZeroing : public DeviceTest {
protected:
    // Makes surfaces of every kind at the test's size, fills all their bytes with kOld and drops them.
    void leaveOldBytes()
    {
        // The surfaces are alive together and so occupy separate memory. Dropping them leaves
        // several used pieces for a case that needs a target, a depth surface and a read-back copy
        // at once.
        Held<IDirect3DSurface9> targets[3];
        for (Held<IDirect3DSurface9>& target : targets) {
            ASSERT_EQ(device_->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1,
                                                  target.out(), nullptr),
                      D3D_OK);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(target->LockRect(&locked, nullptr, 0), D3D_OK);
            // Counts by pitch, not by texels, so the 8 bytes of padding after each 520-byte row
            // are filled too.
            std::memset(locked.pBits, kOld, std::size_t(locked.Pitch) * kHeight);
            ASSERT_EQ(target->UnlockRect(), D3D_OK);
        }
        Held<IDirect3DSurface9> depth;
        ASSERT_EQ(device_->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0,
                                                     depth.out(), nullptr),
                  D3D_OK);
        // A D24S8 surface cannot be locked, so it is filled by a clear. The target bound with it
        // has the same size, which makes the viewport cover the whole depth surface.
        ASSERT_EQ(device_->SetRenderTarget(0, targets[0].get()), D3D_OK);
        ASSERT_EQ(device_->SetDepthStencilSurface(depth.get()), D3D_OK);
        // Depth 0xABABAB out of 0xFFFFFF, about 0.67, together with stencil 0xAB puts the old byte
        // in all four bytes of a texel. Both values matter: old depth would let a draw at 0.5
        // pass, and old stencil would fail the test against 0.
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, float(0xABABAB) / 0xFFFFFF, kOld),
                  D3D_OK);
        // Unbinds the first target and the depth surface, so that the holders going out of scope
        // drop the last references to them.
        park();
    }

    // Creates a target and writes nothing to it. The caller's holder owns it; the returned pointer
    // is for convenience only.
    IDirect3DSurface9* target(Held<IDirect3DSurface9>& out)
    {
        EXPECT_EQ(device_->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, out.out(),
                                              nullptr),
                  D3D_OK);
        return out.get();
    }

    void bindDepth(Held<IDirect3DSurface9>& out)
    {
        EXPECT_EQ(device_->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0,
                                                     out.out(), nullptr),
                  D3D_OK);
        // Once the caller's holder is gone, the binding still refers to this surface until park()
        // replaces it.
        EXPECT_EQ(device_->SetDepthStencilSurface(out.get()), D3D_OK);
    }

    // A kCorner-square render target cleared to kColour.
    IDirect3DSurface9* clearedCorner(Held<IDirect3DSurface9>& out)
    {
        EXPECT_EQ(device_->CreateRenderTarget(kCorner, kCorner, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, out.out(),
                                              nullptr),
                  D3D_OK);
        EXPECT_EQ(device_->SetRenderTarget(0, out.get()), D3D_OK);
        EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kColour, 1.0f, 0), D3D_OK);
        return out.get();
    }

    // Draws white at depth 0.5 over the left half of `surface`, the stencil test passing where the stencil holds 0
    // and the depth test where the depth is 0.5 or more.
    void drawLeftHalf(IDirect3DSurface9* surface)
    {
        ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_STENCILENABLE, 1), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_STENCILREF, 0), D3D_OK);
        // x runs from -1 to 0, which maps to columns 0 to 64 of 130, that is kWidth / 2 = 65
        // columns.
        const float corners[4][4] = {{-1, 1, 0.5f, 1}, {0, 1, 0.5f, 1}, {-1, -1, 0.5f, 1}, {0, -1, 0.5f, 1}};
        const float white[4] = {1, 1, 1, 1};
        drawConstantQuad(surface, corners, white);
    }

    // A surface's every byte, row padding included, as a read-back surface of its size holds it.
    std::vector<std::uint8_t> readBack(IDirect3DSurface9* surface, INT& pitch)
    {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
        Held<IDirect3DSurface9> copy;
        IDirect3DSurface9* lockable = surface;
        // A system memory surface is locked as it is; a render target is copied into one first.
        // That copy may itself sit on reused memory, so the padding it returns is checked as well.
        if (desc.Pool != D3DPOOL_SYSTEMMEM) {
            lockable = systemSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, copy);
            EXPECT_EQ(device_->GetRenderTargetData(surface, lockable), D3D_OK);
        }
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(lockable->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        pitch = locked.Pitch;
        const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
        // The bytes are copied out before the unlock, since the locked pointer is valid only until
        // then.
        std::vector<std::uint8_t> out(bytes, bytes + std::size_t(locked.Pitch) * kHeight);
        EXPECT_EQ(lockable->UnlockRect(), D3D_OK);
        return out;
    }

    // A small target bound between cases, so that no case's surfaces stay bound.
    void park()
    {
        // Created on the first call and kept for the life of the test. Direct3D 9 does not allow
        // render target 0 to be null, so a real surface has to take the place of the old one.
        if (!parking_.get()) {
            ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, parking_.out(),
                                                  nullptr),
                      D3D_OK);
        }
        ASSERT_EQ(device_->SetRenderTarget(0, parking_.get()), D3D_OK);
        ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), D3D_OK);
    }

    Held<IDirect3DSurface9> parking_;
};

TEST_F(FirstUseZeroing, EveryPathSeesZeroesWhereNothingWasWritten)
{
    struct Case {
        const char* name;
        std::function<IDirect3DSurface9*(Held<IDirect3DSurface9>&)> make;
        Written written;
    };
    const Written whole = {kWidth, kHeight, kColour};
    const Written corner = {kCorner, kCorner, kColour};
    const Written leftHalf = {kWidth / 2, kHeight, 0xFFFFFFFF};
    const Case cases[] = {
        {"a plain surface locked before any write",
         [this](Held<IDirect3DSurface9>& out) {
             return systemSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, out);
         },
         {}},
        {"a target read back before any write",
         [this](Held<IDirect3DSurface9>& out) { return target(out); }, {}},
        {"a target given a corner by UpdateSurface",
         [this](Held<IDirect3DSurface9>& out) {
             Held<IDirect3DSurface9> source;
             systemSurface(kCorner, kCorner, D3DFMT_A8R8G8B8, source);
             // Writes kColour in memory order, 44 33 22 11 on a little-endian machine, matching
             // how the check below takes bytes from the texel value.
             const std::vector<std::uint8_t> texels = [] {
                 std::vector<std::uint8_t> bytes(kCorner * kCorner * 4);
                 for (std::size_t i = 0; i < bytes.size(); i += 4)
                     std::memcpy(&bytes[i], &kColour, 4);
                 return bytes;
             }();
             fill(source.get(), texels, kCorner * 4);
             // Without rectangles the whole 16 x 16 source lands in the top left corner; the rest
             // of the target must read as zero.
             EXPECT_EQ(device_->UpdateSurface(source.get(), nullptr, target(out), nullptr), D3D_OK);
             return out.get();
         },
         corner},
        {"a target given a corner by StretchRect",
         [this](Held<IDirect3DSurface9>& out) {
             Held<IDirect3DSurface9> source;
             clearedCorner(source);
             // Without this rectangle the source would be stretched over the whole target and no
             // part would be left unwritten.
             const RECT to = {0, 0, LONG(kCorner), LONG(kCorner)};
             EXPECT_EQ(device_->StretchRect(source.get(), nullptr, target(out), &to, D3DTEXF_POINT), D3D_OK);
             return out.get();
         },
         corner},
        {"a target drawn on without a depth buffer",
         [this](Held<IDirect3DSurface9>& out) {
             // park() left no depth surface bound, so the depth and stencil states have nothing to
             // test against and the half is drawn.
             drawLeftHalf(target(out));
             return out.get();
         },
         leftHalf},
        {"a draw after a depth-only clear tests a zero stencil",
         [this](Held<IDirect3DSurface9>& out) {
             EXPECT_EQ(device_->SetRenderTarget(0, target(out)), D3D_OK);
             Held<IDirect3DSurface9> depth;
             bindDepth(depth);
             // Clears depth to 0.75 and leaves the stencil untouched. The draw passes with 0.5 <=
             // 0.75 and only if the stencil reads 0; a leftover 0xAB would reject it.
             EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.75f, 0), D3D_OK);
             drawLeftHalf(out.get());
             return out.get();
         },
         leftHalf},
        {"a draw on a depth buffer never cleared tests a zero depth",
         [this](Held<IDirect3DSurface9>& out) {
             EXPECT_EQ(device_->SetRenderTarget(0, target(out)), D3D_OK);
             Held<IDirect3DSurface9> depth;
             bindDepth(depth);
             // A zero depth rejects the draw, as 0.5 <= 0 is false, so the target stays all zero.
             // A leftover depth of about 0.67 would let it through.
             drawLeftHalf(out.get());
             return out.get();
         },
         {}},
        {"a target cleared whole",
         [this](Held<IDirect3DSurface9>& out) {
             EXPECT_EQ(device_->SetRenderTarget(0, target(out)), D3D_OK);
             EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kColour, 1.0f, 0), D3D_OK);
             return out.get();
         },
         whole},
    };
    for (const Case& c : cases) {
        // Repeated for each case, because the case before has since written other bytes to the
        // memory.
        leaveOldBytes();
        Held<IDirect3DSurface9> surface;
        IDirect3DSurface9* made = c.make(surface);
        ASSERT_NE(made, nullptr) << c.name;
        INT pitch = 0;
        const std::vector<std::uint8_t> bytes = readBack(made, pitch);
        std::size_t wrong = 0;
        // Walks the full pitch. With a 16-column corner, byte 62 of a row is column 15, byte 2, so
        // 0x11223344 >> 16 gives 0x22; byte 64 is column 16 and must be 0. Padding bytes 520 to
        // 527 count as columns 130 and 131, outside even a whole surface, so they must be 0.
        for (UINT y = 0; y < kHeight; ++y)
            for (INT x = 0; x < pitch; ++x) {
                const bool inside = y < c.written.rows && UINT(x / 4) < c.written.columns;
                const auto expected = inside ? std::uint8_t(c.written.texel >> (8 * (x % 4))) : std::uint8_t(0);
                wrong += bytes[std::size_t(y) * std::size_t(pitch) + std::size_t(x)] != expected;
            }
        EXPECT_EQ(wrong, 0u) << c.name;
        // Unbinds the case's surfaces while `surface` still holds its own, so the end of this
        // iteration frees it for the next round.
        park();
    }
}

TEST(ImageCopy, ACopyOnReusedMemoryHoldsEveryByteOfItsSourceRowPaddingIncluded)
{
    for (int round = 0; round < 2; ++round) {  // the second round's copy takes the first round's memory
        Image source;
        ASSERT_EQ(source.allocate(D3DFMT_A8R8G8B8, kWidth, kHeight), D3D_OK);
        // Adding the round makes each byte differ by one from the same byte a round earlier, so a
        // byte the copy skips shows up as the old value.
        for (std::uint64_t i = 0; i < source.byteSize(); ++i)
            source.bits()[i] = std::uint8_t(i * 7 + std::uint64_t(round));
        Image copy;
        ASSERT_EQ(copy.copyOf(source), D3D_OK);
        EXPECT_EQ(std::memcmp(copy.bits(), source.bits(), std::size_t(source.byteSize())), 0) << "round " << round;
    }
}

}
}
