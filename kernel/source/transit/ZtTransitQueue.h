// Transit queues: script values packed into self-contained cargo blocks and carried between
// universes on different threads through queues shared by reference counting.
#pragma once

#include "kernel/source/ZtLinkage.h"
#include "kernel/source/direct_objects/ZtDirectObject.h"

#include <lua.h>

#include <cstddef>
#include <cstdint>

struct ZtTransitQueueRecord;
struct ZtTransitCargo;
struct ZtTransitString;

// A handle on a shared queue: the bytes of a script queue object, or a native handle made by
// ZtTransitQueue_checkRetainFromLua. The tag tells live handles from released or moved ones.
struct ZtTransitQueue {
    uint32_t tag;
    ZtTransitQueueRecord* record;
};

// Packs values of the types it accepts that nothing else packs (functions, threads).
struct ZtTransitExtension {
    int (*accept)(int type);
    // The size of the packed form; written only when the destination is not null.
    size_t (*pack)(int type, void* destination, lua_State* state, int index);
    // Pushes the value.
    void (*unpack)(int type, const void* packed, lua_State* state);
    size_t (*sizeOf)(int type, const void* packed);
};
// The record is copied; the first registered extension that accepts a type packs it.
ZT_API void registerTransitExtension(const ZtTransitExtension* extension);

// Script C function: pushes a new queue (argument 1: the moveSemantics default, false when absent).
ZT_API int ZtTransitQueue_new_L(lua_State* state);
// A native handle on the queue at the index; released with ZtTransitQueue_release.
ZT_API ZtTransitQueue* ZtTransitQueue_checkRetainFromLua(lua_State* state, int index);
ZT_API void ZtTransitQueue_release(ZtTransitQueue* queue);
ZT_API int ZtTransitQueue_isEmpty(const ZtTransitQueue* queue);

// Packs the value at the index with the queue's moveSemantics default and appends it; a value
// that cannot be packed appends nothing and raises "Value could not be packed for transit.".
ZT_API void ZtTransitQueue_enqueueToQueue(lua_State* state, ZtTransitQueue* queue, int index);
// Pushes the first value: 1, or 0 without a value (nothing waiting, or the wait timed out). The
// timeout bounds the whole wait: 0 waits without limit, times under a millisecond wait one.
ZT_API int ZtTransitQueue_dequeueToLuaState(lua_State* state, ZtTransitQueue* queue, int wait, double timeout);
// Takes the first value, which must be a string, without a script state; null without a value.
ZT_API ZtTransitString* ZtTransitQueue_dequeueCopyOfString(ZtTransitQueue* queue, int wait, double timeout);
ZT_API const char* ZtTransitQueue_stringToCString(const ZtTransitString* string, size_t* length);
ZT_API void ZtTransitQueue_releaseString(ZtTransitString* string);
// Packs and at once unpacks a value between two states.
ZT_API void ZtTransitQueue_copyFromLuaStateToLuaState(lua_State* source, int index, lua_State* destination,
    int moveSemantics);

// A cargo built item by item without a script state: one value, a table's pairs following it as
// key, value, key, value... Enqueueing packs it into one block and frees it.
ZT_API ZtTransitCargo* ZtTransitQueue_newCargo(void);
ZT_API void ZtTransitCargo_newTable(ZtTransitCargo* cargo, uint32_t pairCount);
ZT_API void ZtTransitCargo_pushLString(ZtTransitCargo* cargo, const char* bytes, size_t length);
ZT_API void ZtTransitCargo_pushString(ZtTransitCargo* cargo, const char* text);
ZT_API void ZtTransitCargo_pushNumber(ZtTransitCargo* cargo, double number);
ZT_API void ZtTransitCargo_pushBoolean(ZtTransitCargo* cargo, int flag);
// Flags: 1 moves the object into the cargo instead of copying it.
ZT_API void ZtTransitCargo_pushDirectObject(ZtTransitCargo* cargo, const ZtDirectObjectClass* objectClass,
    void* object, int32_t flags);
ZT_API void ZtTransitQueue_enqueueAndReleaseCargo(ZtTransitQueue* queue, ZtTransitCargo* cargo);
