// HeavyFrameCommands.h: the heavy frame as the 3D calls a runtime records for it, its shaders as Vuld programs.
#pragma once

#include "bench/support/HeavyFrame.h"
#include "quelt3d/commands/Command3D.h"

#include <memory>
#include <vector>

namespace threed::bench {

using CommandList = std::vector<std::unique_ptr<quelt3d::commands::Command3D>>;

// From the context request to the present: the back buffer, the program and its constants, the buffers and the
// two mip-mapped textures with every level uploaded, the states, the clear and the 200 draws. Throws
// std::invalid_argument when the Vuld text does not assemble.
CommandList heavyFrameCommands(const HeavyFrame& frame);

}
