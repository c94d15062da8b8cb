// The framework's workspace adds nothing yet to the docking workspace it is.
#include "toolkit/kirn/workspace/Workspace.h"

namespace kirn::workspace {

Workspace::~Workspace() = default;

}
