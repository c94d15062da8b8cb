// What each container needs in one slice and the alignment of its children's guides with its own.
#pragma once

#include "qellua/layout/LayoutTree.h"

#include <cstddef>

namespace morvane {

// Resolves inherited alignments, publishes item children's guides and sizes the container's guide lists.
void PrepareContainerGuides(LayoutNode& container, int slice);
// Raises the container's guides to its children's and its measured length to what they require.
void MergeGuidesUp(LayoutNode& container, int slice);
// Rewrites children's guides to agree with the container's; true when one changed.
bool PushGuidesDown(LayoutNode& container, int slice);
// Once every container's guides were merged up: pushes them down and merges them up again until nothing changes
// or limit rounds have run; returns the rounds run.
std::size_t SettleGuides(const LayoutTree& tree, int slice, std::size_t limit);

} // namespace morvane
