// The render states of a draw: blend factors, culling, depth, one- or two-sided stencil and colour writes.
#include "quelt3d/context3d/DrawStatesD3D9.h"

#include "quelt3d/context3d/D3D9Mappings.h"

#include <algorithm>

namespace quelt3d::Context3D {

namespace {

// Translates a state block into Direct3D 9 values without touching a device: draw states go out
// through the caller's writer, and clear values, scissor and the skip test are returned.
// WriteDrawStates runs the blend, cull, depth and stencil parts in turn. The stencil part and
// DrawsNothing both rely on chooseStencil, so they agree on whether a draw has a stencil test.
// Nothing is remembered between calls. A part that is switched off leaves some of its states
// unwritten, so the device keeps their older values until the part is switched on again.
DWORD colourByte(float value)
{
    // Testing for greater than zero first also sends NaN to 0. 0.5 gives 127.5, which is cut to
    // 127.
    const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    return DWORD(clamped * 255.0f);
}

bool isEmpty(const StencilRecord& record)
{
    // A record with all four fields zero counts as no stencil test at all.
    return record.compareMode == 0 && record.actionOnDepthFail == 0 && record.actionOnDepthPassStencilFail == 0
        && record.actionOnBothPass == 0;
}

bool operator==(const StencilRecord& a, const StencilRecord& b)
{
    return a.compareMode == b.compareMode && a.actionOnDepthFail == b.actionOnDepthFail
        && a.actionOnDepthPassStencilFail == b.actionOnDepthPassStencilFail
        && a.actionOnBothPass == b.actionOnBothPass;
}

// The stencil test a draw needs: none, one record for every face, or a record per winding.
struct StencilChoice {
    // Points into the state block given to chooseStencil, so the choice must not outlive that
    // block.
    const StencilRecord* oneSided = nullptr;
    bool twoSided = false;

    bool enabled() const { return oneSided || twoSided; }
};

// Picks the cheapest setup that gives the right result: nothing without a stencil buffer, one
// record when both are equal or when one winding is culled and its record cannot matter, and
// two-sided mode otherwise.
StencilChoice chooseStencil(const StateBlock& state)
{
    const StencilRecord& back = state.backStencil;
    const StencilRecord& front = state.frontStencil;
    const auto oneSided = [](const StencilRecord& record) {
        return isEmpty(record) ? StencilChoice{} : StencilChoice{&record, false};
    };
    if (!state.target.depthAndStencil)
        return {};
    if (back == front)
        return oneSided(back);
    if (state.culledFace == 2)
        return oneSided(front);
    if (state.culledFace == 1)
        return oneSided(back);
    // The records differ here, so at least one is not empty; the other may be, and is still
    // written as its own side. A culledFace of 3 also ends here, but DrawsNothing reports such
    // draws as skippable.
    return {nullptr, true};
}

void writeBlending(const StateBlock& s, const RenderStateWriter& write)
{
    // With this pair blending is off, and the device's factors stay as they were because they have
    // no effect then.
    if (s.blendSource == 1 && s.blendDestination == 0) {
        write(D3DRS_ALPHABLENDENABLE, 0);
        return;
    }
    write(D3DRS_SRCBLEND, deviceBlendFactor(s.blendSource));
    write(D3DRS_DESTBLEND, deviceBlendFactor(s.blendDestination));
    write(D3DRS_ALPHABLENDENABLE, 1);
}

void writeDepth(const StateBlock& s, const RenderStateWriter& write)
{
    // Bit 16 of the write mask is depth; the four bits below it are the colour channels.
    const bool depthWrite = (s.writeMask & 16) != 0;
    // Direct3D 9 writes depth only while ZENABLE is on, so a draw that writes depth needs it on
    // even when its compare mode is 0.
    if (s.target.depthAndStencil && (s.depthCompareMode != 0 || depthWrite)) {
        write(D3DRS_ZFUNC, deviceCompareFunction(s.depthCompareMode));
        write(D3DRS_ZENABLE, 1);
        write(D3DRS_ZWRITEENABLE, depthWrite ? 1 : 0);
        return;
    }
    write(D3DRS_ZENABLE, 0);
    write(D3DRS_ZWRITEENABLE, 0);
}

void writeStencil(const StateBlock& s, const RenderStateWriter& write)
{
    const StencilChoice choice = chooseStencil(s);
    if (!choice.enabled()) {
        write(D3DRS_STENCILENABLE, 0);
        write(D3DRS_STENCILMASK, 0);
        write(D3DRS_STENCILWRITEMASK, 0);
        return;
    }
    const auto clockwise = [&write](const StencilRecord& record) {
        write(D3DRS_STENCILFUNC, deviceCompareFunction(record.compareMode));
        // Direct3D has a single operation for a failed stencil test, whatever the depth result,
        // and it comes from actionOnDepthPassStencilFail.
        write(D3DRS_STENCILFAIL, deviceStencilOperation(record.actionOnDepthPassStencilFail));
        write(D3DRS_STENCILZFAIL, deviceStencilOperation(record.actionOnDepthFail));
        write(D3DRS_STENCILPASS, deviceStencilOperation(record.actionOnBothPass));
    };
    write(D3DRS_TWOSIDEDSTENCILMODE, choice.twoSided ? 1 : 0);
    if (choice.twoSided) {
        // In two-sided mode the plain stencil states apply to clockwise triangles and the CCW ones
        // to counter-clockwise triangles, so the front record must go to the plain states.
        clockwise(s.frontStencil);
        write(D3DRS_CCW_STENCILFUNC, deviceCompareFunction(s.backStencil.compareMode));
        write(D3DRS_CCW_STENCILFAIL, deviceStencilOperation(s.backStencil.actionOnDepthPassStencilFail));
        write(D3DRS_CCW_STENCILZFAIL, deviceStencilOperation(s.backStencil.actionOnDepthFail));
        write(D3DRS_CCW_STENCILPASS, deviceStencilOperation(s.backStencil.actionOnBothPass));
    } else {
        clockwise(*choice.oneSided);
    }
    write(D3DRS_STENCILENABLE, 1);
    write(D3DRS_STENCILWRITEMASK, s.stencilWriteMask);
    write(D3DRS_STENCILMASK, s.stencilReadMask);
    write(D3DRS_STENCILREF, s.stencilReference);
}

}

D3DCOLOR ClearColour(const StateBlock& s)
{
    return colourByte(s.clearAlpha) << 24 | colourByte(s.clearRed) << 16 | colourByte(s.clearGreen) << 8
        | colourByte(s.clearBlue);
}

// 7 is the colour, depth and stencil flags together. Direct3D rejects a clear of depth or stencil
// when no such buffer is bound, so a mask of 7 becomes 1 on a colour-only target.
DWORD ClearFlags(const StateBlock& s) { return s.clearMask & (s.target.depthAndStencil ? 7 : 1); }

bool DrawsNothing(const StateBlock& s)
{
    // 31 covers colour and depth. A draw that writes neither still counts if its stencil test is
    // on, since it can change the stencil buffer.
    return s.culledFace == 3 || s.triangleCount == 0 || ((s.writeMask & 31) == 0 && !chooseStencil(s).enabled());
}

void WriteDrawStates(const StateBlock& s, const RenderStateWriter& write)
{
    writeBlending(s, write);
    write(D3DRS_CULLMODE, deviceCullMode(s.culledFace));
    writeDepth(s, write);
    writeStencil(s, write);
    write(D3DRS_COLORWRITEENABLE, s.writeMask & 15);
}

bool ScissorTested(const StateBlock& s) { return s.scissorWidth > 0 && s.scissorHeight > 0; }

RECT ClippedScissor(const StateBlock& s)
{
    // Computed in 64 bits so that position plus size cannot wrap. With x -10, width 30 and a
    // target 100 wide, the result runs from 0 to 20: the part left of the target is lost, not
    // shifted.
    const std::int64_t left = std::max<std::int64_t>(s.scissorX, 0);
    const std::int64_t top = std::max<std::int64_t>(s.scissorY, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(s.scissorX) + s.scissorWidth, s.target.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(s.scissorY) + s.scissorHeight, s.target.height);
    if (left < right && top < bottom)
        return {LONG(left), LONG(top), LONG(right), LONG(bottom)};
    return {0, 0, 0, 0};
}

}
