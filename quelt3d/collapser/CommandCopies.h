// Copies of recorded commands that own their payloads: in a host's memory, or on the heap.
#pragma once

#include "quelt3d/IThreeDCollapser.h"
#include "quelt3d/commands/Command3D.h"

#include <cstdint>
#include <memory>

namespace quelt3d::collapser {

// The host memory kind a command's payloads go into.
std::int32_t PayloadMemoryKind(commands::CommandType type);

// A copy in `host`'s memory (kind 0) whose payloads are copies in host memory of their kind. Host memory
// is never given back, so the copy is never destroyed.
commands::Command3D* CopyToHost(const commands::Command3D& source, IThreeDCollapserHost& host);

// A copy on the heap that owns copies of the source's payloads.
std::unique_ptr<commands::Command3D> CopyToHeap(const commands::Command3D& source);

}
