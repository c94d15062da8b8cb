// The script class "TransitQueue": handles on a shared queue record, copied between states by
// sharing the record or moving the reference, and the native handles that hold one too.
#include "kernel/source/transit/TransitQueueHandles.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"

#include <cstdint>

namespace kernel::transit {

namespace {

// Gives scripts a queue object and native code a heap handle, each a tag beside a pointer to one
// reference-counted record. A live handle owns one reference: making or copying a handle adds one,
// a moving copy hands it over, and releaseHandle gives it back. liveRecord decides by the tag
// whether the pointer may be used, so a released or moved-away handle yields null rather than a
// stale record. The script methods resolve the record this way and leave the queue work to
// enqueueValue and dequeueValue.
constexpr uint32_t scriptHandleTag = 0xABBABABE;
constexpr uint32_t nativeHandleTag = 0xBEE6EE51;
constexpr uint32_t movedHandleTag = 0xABBAACDC;
constexpr uint32_t movedAwayTag = 0xDEADACDC;
// A marker stored in place of the pointer; movedAwayTag falls to the default case of liveRecord,
// so it is not handed out as a record.
constexpr uintptr_t movedAwayRecord = 0xABBAABB2;
constexpr uint32_t releasedTag = 0xDEADABBA;

ZtTransitQueue* handle(void* instance)
{
    return static_cast<ZtTransitQueue*>(instance);
}

ZtTransitQueueRecord* checkLiveRecord(lua_State* L, void* instance)
{
    ZtTransitQueueRecord* record = liveRecord(handle(instance));
    ZT_LUA_REQUIRE_AS(L, record, "the transit queue handle is live");
    return record;
}

// A second call drops nothing: the tag is no longer a live one, so liveRecord gives null and the
// count stays as it is. The same holds for a moved-away handle, whose reference now belongs to the
// copy.
void releaseHandle(ZtTransitQueue* queue)
{
    if (ZtTransitQueueRecord* record = liveRecord(queue))
        releaseQueue(record);
    queue->tag = releasedTag;
    queue->record = nullptr;
}

// enqueue(queue, value [, moveSemantics])
int enqueue(void* instance, lua_State* L)
{
    ZtTransitQueueRecord* record = checkLiveRecord(L, instance);
    // The queue itself is at index 1, so the value is at 2; without a third argument the record's
    // default chooses between moving and copying.
    enqueueValue(L, record, 2, ZtLua_optBoolean(L, 3, record->moveSemantics));
    return 0;
}

// dequeue(queue [, wait [, timeout]]) -> the value, or nothing
int dequeue(void* instance, lua_State* L)
{
    ZtTransitQueueRecord* record = checkLiveRecord(L, instance);
    // Waiting is the default and a timeout of 0.0 has no limit, so a plain dequeue(queue) blocks
    // until a value comes.
    const bool wait = ZtLua_optBoolean(L, 2, 1);
    return dequeueValue(L, record, wait, ZtLua_optNumber(L, 3, 0.0));
}

// Also called with a null state on a packed copy.
int collect(void* instance, lua_State*)
{
    releaseHandle(handle(instance));
    return 0;
}

// A copy shares the record; a moving copy takes the source's reference and leaves it dead. A
// dead source copies as dead.
void copyHandle(void* destination, const void* source, size_t, int moveSemantics)
{
    ZtTransitQueue* from = handle(const_cast<void*>(source));
    ZtTransitQueue* to = handle(destination);
    ZtTransitQueueRecord* record = liveRecord(from);
    if (!record) {
        *to = *from;
        return;
    }
    to->record = record;
    // A move leaves the count alone, since one handle dies as the other becomes live: a count of 1
    // stays 1, while the copying branch makes it 2.
    if (moveSemantics) {
        to->tag = movedHandleTag;
        from->tag = movedAwayTag;
        from->record = reinterpret_cast<ZtTransitQueueRecord*>(movedAwayRecord);
    } else {
        retainQueue(record);
        to->tag = scriptHandleTag;
    }
}

const ZtDirectObjectMethod queueMethods[] = {
    {"enqueue", enqueue}, {"dequeue", dequeue}, {"__gc", collect}, {nullptr, nullptr}};

const ZtDirectObjectClass transitQueueClass = {
    nullptr, "TransitQueue", sizeof(ZtTransitQueue), nullptr, nullptr, copyHandle, queueMethods, nullptr};

}

ZtTransitQueueRecord* liveRecord(const ZtTransitQueue* queue)
{
    if (!queue)
        return nullptr;
    switch (queue->tag) {
    case scriptHandleTag:
    case nativeHandleTag:
    case movedHandleTag:
        return queue->record;
    default:
        return nullptr;
    }
}

void pushQueueHandle(lua_State* L, const ZtTransitQueue* queue)
{
    ZtTransitQueueRecord* record = liveRecord(queue);
    ZT_REQUIRE_AS(record, "liveRecord( queue )");
    // The reference is taken only after the allocation, so an error raised there leaves the count
    // unchanged.
    ZtTransitQueue* handleInState = handle(ZtDirectObject_checkPushAllocToLua(L, &transitQueueClass));
    retainQueue(record);
    handleInState->record = record;
    handleInState->tag = scriptHandleTag;
}

}

using namespace kernel::transit;

int ZtTransitQueue_new_L(lua_State* L)
{
    const bool moveSemantics = ZtLua_optBoolean(L, 1, 0);
    ZtTransitQueue* queue = handle(ZtDirectObject_checkPushAllocToLua(L, &transitQueueClass));
    // The new record already counts one reference, which this handle takes over; a retainQueue
    // here would keep the record from ever being freed.
    queue->record = newQueueRecord(moveSemantics);
    queue->tag = scriptHandleTag;
    return 1;
}

ZtTransitQueue* ZtTransitQueue_checkRetainFromLua(lua_State* L, int index)
{
    ZtTransitQueueRecord* record = checkLiveRecord(L, ZtDirectObject_checkFromLua(L, index, &transitQueueClass));
    auto* queue = new ZtTransitQueue{nativeHandleTag, record};
    // The native handle has its own reference, so the queue outlives the collection of the script
    // object it came from.
    retainQueue(record);
    return queue;
}

void ZtTransitQueue_release(ZtTransitQueue* queue)
{
    if (!queue)
        return;
    // Only handles made with new by ZtTransitQueue_checkRetainFromLua may reach the delete below;
    // the memory of a script handle belongs to its Lua object.
    ZT_REQUIRE(queue->tag == nativeHandleTag);
    releaseHandle(queue);
    delete queue;
}
