// What a clear or a draw asks of a Direct3D 9 device, decided from the state block alone; both render stages
// over the software device set it.
#pragma once

#include "quelt3d/context3d/StateBlock.h"

#include "platform/d3d9/D3D9Types.h"

#include <functional>

namespace quelt3d::Context3D {

using RenderStateWriter = std::function<void(D3DRENDERSTATETYPE state, DWORD value)>;

// The clear colour as A8R8G8B8, each channel clamped to [0, 1] and truncated.
D3DCOLOR ClearColour(const StateBlock& state);
// The buffers a clear reaches: colour only on a target without depth and stencil.
DWORD ClearFlags(const StateBlock& state);

// Culled entirely, no triangles, or nothing that may be written.
bool DrawsNothing(const StateBlock& state);

// Blending, culling, depth, stencil and colour writes, in that order.
void WriteDrawStates(const StateBlock& state, const RenderStateWriter& write);

// Whether the scissor test is on, and its rectangle clipped to the target (empty when they do not meet).
bool ScissorTested(const StateBlock& state);
RECT ClippedScissor(const StateBlock& state);

}
