// Cargo built item by item by native code, packed into one block when it is enqueued.
#include "kernel/source/transit/TransitQueueHandles.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"

#include <memory>
#include <string>
#include <vector>

// Collects values as a flat list of items and turns them into one cargo block on enqueueing. A
// table item is followed by its keys and values, so the nesting lies only in the order of the
// pushes and the pair counts. The list is walked twice by the same CargoPacker code, first to
// learn the size and then to fill a block of that size. Pushing does not check the structure; a
// list with too few or too many items fails while packing. Direct objects are held as bare
// pointers, so they must stay alive until the enqueue.
struct ZtTransitCargo {
    struct Item {
        explicit Item(int32_t itemType) : type(itemType) {}

        int32_t type;
        uint32_t pairCount = 0;
        int32_t flag = 0;  // the boolean, or the direct object's flags
        double number = 0;
        std::string bytes;
        const ZtDirectObjectClass* objectClass = nullptr;
        void* object = nullptr;
    };
    std::vector<Item> items;
};

namespace {

using namespace kernel::transit;
using Item = ZtTransitCargo::Item;

// One pass over the items; with a null destination only the size.
class CargoPacker {
public:
    CargoPacker(const std::vector<Item>& items, unsigned char* destination) : items_(items), writer_(destination) {}

    size_t pack()
    {
        // value returns the index after the first complete value. For the items true and 5 it
        // returns 1 while the size is 2, so a second top-level value is refused; an empty list
        // already fails inside value.
        ZT_REQUIRE_AS(value(0, 1) == items_.size(), "the cargo holds one value");
        return writer_.size();
    }

private:
    // Writes the value starting at the item; returns the index of the item after it.
    size_t value(size_t index, size_t depth)
    {
        ZT_REQUIRE_AS(index < items_.size(), "the cargo has an item for every value");
        const Item& item = items_[index];
        switch (item.type) {
        case packedBoolean:
            writer_.scalar<int32_t>(packedBoolean, item.flag);
            break;
        case packedNumber:
            writer_.scalar(packedNumber, item.number);
            break;
        case packedString:
            writer_.string(item.bytes.data(), item.bytes.size());
            break;
        case packedTable:
            return table(index, depth);
        default:
            directObject(item);
        }
        return index + 1;
    }

    // Recursion finds where each entry ends, as value returns the start of the next one. A table
    // at index 0 with pairCount 1, a number and a string consumes items 1 and 2 and returns 3.
    size_t table(size_t index, size_t depth)
    {
        ZT_REQUIRE_AS(depth <= deepestNesting, "the cargo's tables nest at most 200 deep");
        const size_t table = writer_.beginTable();
        size_t next = index + 1;
        // Widened before doubling, because a pairCount of 2147483648 times 2 would wrap to 0 in 32
        // bits and the entries would be skipped.
        for (uint64_t values = 2 * uint64_t(items_[index].pairCount); values > 0; --values)
            next = value(next, depth + 1);
        writer_.endTable(table, items_[index].pairCount);
        return next;
    }

    void directObject(const Item& item)
    {
        // Only the lowest bit chooses a move: flags of 1 or 3 move, 0 or 2 copy.
        const int moveSemantics = item.flag & 1;
        const size_t size = ZtDirectObject_pack(item.objectClass, item.object, nullptr, moveSemantics);
        ZT_REQUIRE_AS(size != 0, "the cargo's direct object has a copy function");
        // While measuring there is no payload to write to, so the object is packed for real only
        // in the second pass.
        if (unsigned char* payload = writer_.payload(packedDirectObject, size))
            ZtDirectObject_pack(item.objectClass, item.object, payload, moveSemantics);
    }

    // Refers to the caller's list, which must outlive the packer and stay unchanged between the
    // two passes.
    const std::vector<Item>& items_;
    CargoWriter writer_;
};

void append(ZtTransitCargo* cargo, Item item)
{
    ZT_REQUIRE(cargo);
    cargo->items.push_back(std::move(item));
}

}

ZtTransitCargo* ZtTransitQueue_newCargo(void)
{
    return new ZtTransitCargo;
}

void ZtTransitCargo_newTable(ZtTransitCargo* cargo, uint32_t pairCount)
{
    Item item(packedTable);
    item.pairCount = pairCount;
    append(cargo, std::move(item));
}

void ZtTransitCargo_pushLString(ZtTransitCargo* cargo, const char* bytes, size_t length)
{
    ZT_REQUIRE(bytes || length == 0);
    Item item(packedString);
    // A null pointer with length 0 is stored as an empty string. The length sets the end, so zero
    // bytes inside the text are kept.
    item.bytes.assign(bytes ? bytes : "", length);
    append(cargo, std::move(item));
}

void ZtTransitCargo_pushString(ZtTransitCargo* cargo, const char* text)
{
    ZT_REQUIRE(text);
    ZtTransitCargo_pushLString(cargo, text, std::char_traits<char>::length(text));
}

void ZtTransitCargo_pushNumber(ZtTransitCargo* cargo, double number)
{
    Item item(packedNumber);
    item.number = number;
    append(cargo, std::move(item));
}

void ZtTransitCargo_pushBoolean(ZtTransitCargo* cargo, int flag)
{
    Item item(packedBoolean);
    // Any nonzero flag is stored as 1.
    item.flag = flag != 0;
    append(cargo, std::move(item));
}

void ZtTransitCargo_pushDirectObject(ZtTransitCargo* cargo, const ZtDirectObjectClass* objectClass, void* object,
    int32_t flags)
{
    ZT_REQUIRE(objectClass && object);
    Item item(packedDirectObject);
    item.objectClass = objectClass;
    item.object = object;
    item.flag = flags;
    append(cargo, std::move(item));
}

// The cargo is freed whether or not it could be packed.
void ZtTransitQueue_enqueueAndReleaseCargo(ZtTransitQueue* queue, ZtTransitCargo* cargo)
{
    ZT_REQUIRE(cargo);
    // Ownership is taken before the queue is checked, so the cargo is also freed when the handle
    // turns out to be dead.
    std::unique_ptr<ZtTransitCargo> owned(cargo);
    ZtTransitQueueRecord* record = liveRecord(queue);
    ZT_REQUIRE_AS(record, "liveRecord( queue )");
    const size_t size = CargoPacker(owned->items, nullptr).pack();
    CargoBlock* block = newCargoBlock(size);
    // Holds the block while the second pass can still fail; release gives it up only as it goes to
    // the queue.
    std::unique_ptr<CargoBlock, void (*)(CargoBlock*)> held(block, freeCargoMemory);
    // The block was allocated for the measured size, so the second pass must produce exactly as
    // many bytes.
    ZT_REQUIRE_AS(size == CargoPacker(owned->items, block->value()).pack(), "size == packCargo( &list, p )");
    appendCargo(record, held.release());
}
