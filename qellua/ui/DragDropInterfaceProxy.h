// Drag-drop interface proxies ("qellua.TrackerDragDropInterface"): the interface of a drag over a track view, lent
// to a script for one call.
#pragma once

#include "toolkit/kirn/trackview/TrackerDragAndDropInterface.h"

#include "kernel/Tessivar.h"

namespace qellua::trackview {

struct DragDropProxy {
    // Null once the call that lent it returned or the proxy was collected.
    kirn::trackview::TrackerDragAndDropInterface* dragDrop;
};

// Pushes a new proxy of the interface; returns 1.
int PushDragDropProxy(lua_State* L, kirn::trackview::TrackerDragAndDropInterface* dragDrop);
// Ends the loan of the proxy at index: it and every receive-data proxy it gave reach nothing from then on.
void EndDragDropLoan(lua_State* L, int index);
void EnsureDragDropMetatable(lua_State* L);

}

extern "C" int luaopen_qellua_TrackerDragDropInterface(lua_State* L);
