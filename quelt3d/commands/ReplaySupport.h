// What the replay of several commands shares: the stage, resource lookups, failed-call handling and payload views.
#pragma once

#include "quelt3d/ReplayContext.h"
#include "quelt3d/context3d/RenderStage.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace quelt3d::commands {

inline Context3D::RenderStage& stageOf(ReplayContext& context) { return context.getRenderStage(); }

// Replay passes the context's stand-in for the script environment: checks raise their codes.
constexpr Context3D::OnError raiseCodes = Context3D::OnError::raise;

// A texture of any kind by its id (2D, then cube, then rectangle); null for 0 or an unknown id.
Context3D::BaseTexture* findAnyTexture(const ReplayContext& context, std::uint64_t id);

// Lets the replaced entry of a create command go, so that a recorded id used twice leaks nothing.
template <class R>
void releaseResource(R* resource)
{
    if (resource)
        resource->release();
}

// A failed clear or draw is silent in normal mode; in debug mode it raises what validation finds, else
// the failure of the operation itself.
void finishStageCall(ReplayContext& context, bool succeeded);

// `count` values of T at `bytes`, which recorded payloads need not align: the bytes themselves when they
// are aligned, else a copy in `scratch`.
template <class T>
const T* alignedValues(const std::uint8_t* bytes, std::size_t count, std::vector<T>& scratch)
{
    if (!bytes || reinterpret_cast<std::uintptr_t>(bytes) % alignof(T) == 0)
        return reinterpret_cast<const T*>(bytes);
    scratch.resize(count);
    if (count)
        std::memcpy(scratch.data(), bytes, count * sizeof(T));
    return scratch.data();
}

}
