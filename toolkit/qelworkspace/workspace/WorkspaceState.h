// The layout as a property list: the format version, the monitors, each window's static elements, bounds and
// splitter tree of frames and proxies with every tab's saved state, and the instance data kept as read.
#pragma once

#include "toolkit/qelcore/proplist/PropList.h"

#include <string>

namespace qelworkspace::workspace {

class Workspace;

void SaveWorkspaceState(const Workspace& workspace, qelcore::proplist::PropList& state);
// Nothing changes when the state is no layout; tabs whose type has no creator are kept closed in their frames.
bool LoadWorkspaceState(Workspace& workspace, const qelcore::proplist::PropList& state, std::string& reason);

}
