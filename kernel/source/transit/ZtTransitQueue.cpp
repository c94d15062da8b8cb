// The queue operations: enqueueing packed values, dequeueing them into a state or as a bare
// string, and copies between states through a cargo.
#include "kernel/source/transit/TransitQueueHandles.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/transit/TransitPacking.h"

#include <lauxlib.h>

namespace kernel::transit {

namespace {

// Connects queue handles and Lua stacks with the record's list of blocks. A value is packed before
// its block is appended and unpacked after its block is taken, which keeps the Lua work outside
// the queue's mutex. The exported functions that take a queue resolve it through checkRecord,
// which fails on a released or moved-away handle. A string can also leave without a Lua state: its
// block is handed out as a ZtTransitString and read in place.
ZtTransitQueueRecord* checkRecord(const ZtTransitQueue* queue)
{
    ZtTransitQueueRecord* record = liveRecord(queue);
    ZT_REQUIRE_AS(record, "liveRecord( queue )");
    return record;
}

void requireString(const CargoBlock* head)
{
    const int32_t t = typeOf(head->value());
    ZT_REQUIRE_AS(t == packedString, "t == 4");
}

}

void enqueueValue(lua_State* L, ZtTransitQueueRecord* record, int index, bool moveSemantics)
{
    CargoBlock* block = packCargo(L, index, moveSemantics);
    if (!block)
        ZtLua_throwProgramError(L, "Value could not be packed for transit.");
    appendCargo(record, block);
}

int dequeueValue(lua_State* L, ZtTransitQueueRecord* record, bool wait, double timeout)
{
    // Reserved before a block is taken: if the stack cannot grow, the error leaves the value in
    // the queue instead of losing it.
    luaL_checkstack(L, 1, "dequeue");
    CargoBlock* block = takeCargo(record, wait, timeout);
    if (!block)
        return 0;
    unpackCargo(L, block);
    return 1;
}

}

using namespace kernel::transit;

int ZtTransitQueue_isEmpty(const ZtTransitQueue* queue)
{
    // Read without the mutex, so the answer may be outdated as soon as another thread appends or
    // takes.
    return checkRecord(queue)->isEmpty;
}

void ZtTransitQueue_enqueueToQueue(lua_State* L, ZtTransitQueue* queue, int index)
{
    ZtTransitQueueRecord* record = checkRecord(queue);
    enqueueValue(L, record, index, record->moveSemantics);
}

int ZtTransitQueue_dequeueToLuaState(lua_State* L, ZtTransitQueue* queue, int wait, double timeout)
{
    return dequeueValue(L, checkRecord(queue), wait, timeout);
}

ZtTransitString* ZtTransitQueue_dequeueCopyOfString(ZtTransitQueue* queue, int wait, double timeout)
{
    // requireString runs while the block is still first, so a number there fails the call and
    // stays queued.
    return reinterpret_cast<ZtTransitString*>(takeCargo(checkRecord(queue), wait, timeout, requireString));
}

const char* ZtTransitQueue_stringToCString(const ZtTransitString* string, size_t* length)
{
    const unsigned char* value = reinterpret_cast<const CargoBlock*>(string)->value();
    if (length)
        *length = readAt<uint64_t>(value + payloadOffset);
    // Points into the block itself, so it is valid only until ZtTransitQueue_releaseString.
    return reinterpret_cast<const char*>(value + stringOffset);
}

void ZtTransitQueue_releaseString(ZtTransitString* string)
{
    freeCargoMemory(reinterpret_cast<CargoBlock*>(string));
}

void ZtTransitQueue_copyFromLuaStateToLuaState(lua_State* source, int index, lua_State* destination, int moveSemantics)
{
    CargoBlock* packed = packCargo(source, index, moveSemantics);
    ZT_REQUIRE(packed);
    unpackCargo(destination, packed);
}
