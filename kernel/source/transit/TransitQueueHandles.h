// Inside the transit queues: handles on the shared record and the queue operations behind the
// script methods and the exported functions.
#pragma once

#include "kernel/source/transit/TransitQueueRecord.h"

#include <lua.h>

namespace kernel::transit {

// The record of a live handle; null for a released or moved-away one.
ZtTransitQueueRecord* liveRecord(const ZtTransitQueue* queue);
// Pushes a new script handle on the queue of a live handle.
void pushQueueHandle(lua_State* state, const ZtTransitQueue* queue);

// Packs the value at the index and appends it; a value that cannot be packed raises
// "Value could not be packed for transit." on the state.
void enqueueValue(lua_State* state, ZtTransitQueueRecord* record, int index, bool moveSemantics);
// Pushes the first value and returns 1, or returns 0 when none came.
int dequeueValue(lua_State* state, ZtTransitQueueRecord* record, bool wait, double timeout);

}
