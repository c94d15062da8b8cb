// An indexed triangle-list draw against the device's state: from the streams to the render target.
#pragma once

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/pipeline/VertexStage.h"

namespace d3d9sw {

struct IndexedDraw {
    INT baseVertex = 0;
    UINT minIndex = 0;
    UINT vertexCount = 0;
    UINT startIndex = 0;
    UINT triangleCount = 0;
};

class DrawQueue;

// What a device keeps from one draw to the next: its vertex shading, and a hold on the vertex shader that shading
// is bound to, so that the shader's program outlives the binding.
struct DrawRecorder {
    VertexShading vertices;
    Bound<VertexShader> shader;
};

// D3D_OK, or D3DERR_INVALIDCALL (nothing drawn) when the state or the draw's ranges do not allow it. With a queue
// the draw may be held in it, to be drawn when it is flushed; a draw that is not held flushes it first.
HRESULT drawIndexedTriangles(const DeviceState& state, const IndexedDraw& draw, DrawRecorder& recorder,
                             DrawQueue* queue = nullptr);

}
