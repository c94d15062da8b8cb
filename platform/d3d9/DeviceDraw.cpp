// The software device's draw call: indexed triangle lists through the pipeline.
#include "platform/d3d9/Device.h"

#include "platform/d3d9/pipeline/DrawCall.h"

namespace d3d9sw {

// Readies the bound images and passes the current state, the index range and the draw queue to the
// pipeline, which may hold the draw back until a flush.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE Type, INT BaseVertexIndex, UINT MinVertexIndex,
                                     UINT NumVertices, UINT startIndex, UINT primCount)
{
    logCall("DrawIndexedPrimitive", Type, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex, primCount);
    if (Type != D3DPT_TRIANGLELIST)
        return D3DERR_INVALIDCALL;
    // A draw may cover only part of an image, or test and blend against it, so old contents must
    // be settled first. Either surface may be unbound.
    for (Surface* bound : {state_.renderTarget.get(), state_.depthStencil.get()})
        if (bound) {
            bound->image().settle();
            bound->image().written();
        }
    const IndexedDraw draw{BaseVertexIndex, MinVertexIndex, NumVertices, startIndex, primCount};
    return drawIndexedTriangles(state_, draw, recorder_, &draws_);
}

}
