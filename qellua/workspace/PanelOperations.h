// The operations a script-backed panel forwards to bound script functions: their ids and names.
#pragma once

#include "kernel/Tessivar.h"

#include <cstdint>

namespace qellua::workspace {

enum PanelOperation : int32_t {
    kOp_UIDraw = 1,
    kOp_UISizeChanged = 2,
    kOp_UIMouseEvent = 3,
    kOp_UIShow = 4,
    kOp_CmdEnablement = 5,
    kOp_CmdHandler = 6,
    kOp_TabDestroyed = 7,
    kOp_OrientationChanged = 8,
    kOp_PopulateFlyoutMenu = 9,
    kOp_DoFlyoutMenuCommand = 10,
    kOp_DoSaveStateData = 12,
    kOp_DoLoadStateData = 13,
};

struct PanelOperationName {
    int32_t id;
    const char* name;
};

// In id order, ended by {0, nullptr}.
extern const PanelOperationName kPanelOperations[];

// The id of the name, compared exactly; 0 for none.
int32_t FindPanelOperation(const char* name);
// Sets every name on the table at the top of the stack under its own name.
void SetPanelOperationConstants(lua_State* L);

}
