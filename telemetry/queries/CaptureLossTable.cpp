// The script table of what a cut capture lacks.
#include "telemetry/queries/CaptureLossTable.h"

#include "telemetry/queries/ScriptValues.h"

#include "kernel/Tessivar.h"

namespace telemetry {

// Leaves exactly one value on the Lua stack, either nil or a table of the loss.
void pushCaptureLoss(lua_State* L, const std::optional<CaptureLoss>& loss)
{
    if (!loss) {
        lua_pushnil(L);
        return;
    }
    // Room for five named fields and no array part.
    lua_createtable(L, 0, 5);
    setTableUInt64Field(L, "fileBytes", loss->fileBytes);
    setTableUInt64Field(L, "bytesKept", loss->bytesKept);
    setTableUInt64Field(L, "bytesReceived", loss->bytesReceived);
    // If either count is unknown both are left out, and a script reads nil for them.
    if (loss->framesKept != CaptureLoss::unknown && loss->framesReceived != CaptureLoss::unknown) {
        setTableIntField(L, "framesKept", loss->framesKept);
        setTableIntField(L, "framesReceived", loss->framesReceived);
    }
}

}
