// The panel operations' names.
#include "qellua/workspace/PanelOperations.h"

#include <cstring>

namespace qellua::workspace {

// Ties the operation ids to the names scripts use for them, through one table that both functions
// walk until they meet the null name. The lookup turns a name given by a script into an id, and
// the other function publishes the names as constants on a module table.
const PanelOperationName kPanelOperations[] = {
    {kOp_UIDraw, "uiDraw"},
    {kOp_UISizeChanged, "uiSizeChanged"},
    {kOp_UIMouseEvent, "uiMouseEvent"},
    {kOp_UIShow, "uiShow"},
    {kOp_CmdEnablement, "cmdEnablement"},
    {kOp_CmdHandler, "cmdHandler"},
    {kOp_TabDestroyed, "tabDestroyed"},
    {kOp_OrientationChanged, "orientationChanged"},
    {kOp_PopulateFlyoutMenu, "populateFlyoutMenu"},
    {kOp_DoFlyoutMenuCommand, "doFlyoutMenuCommand"},
    {kOp_DoSaveStateData, "doSaveStateData"},
    {kOp_DoLoadStateData, "doLoadStateData"},
    {0, nullptr},
};

int32_t FindPanelOperation(const char* name)
{
    for (const PanelOperationName* operation = kPanelOperations; operation->name; ++operation) {
        if (std::strcmp(operation->name, name) == 0)
            return operation->id;
    }
    // Zero is free to mean "no such operation" because the ids start at 1.
    return 0;
}

void SetPanelOperationConstants(lua_State* L)
{
    for (const PanelOperationName* operation = kPanelOperations; operation->name; ++operation) {
        // Pushing the string moves the table from the top to -2, and lua_setfield pops the string
        // again, so each round finds the table on top.
        lua_pushstring(L, operation->name);
        lua_setfield(L, -2, operation->name);
    }
}

}
