// The workspace that the workspace and tab panel modules work on.
#pragma once

#include "toolkit/qelworkspace/workspace/Workspace.h"

#include "kernel/Tessivar.h"

namespace qellua::workspace {

// Null until the workspace module was opened with one, and after TerminateWorkspace.
qelworkspace::workspace::Workspace* GetScriptWorkspace();
void SetScriptWorkspace(qelworkspace::workspace::Workspace* workspace);

// Opens the workspace module over the workspace: the global table "qelWorkspace", left on the stack.
int luaopen_qelluaWorkspace(lua_State* L, qelworkspace::workspace::Workspace* workspace);
// Forgets the workspace: the modules' functions and handles then find nothing.
void TerminateWorkspace();

}
