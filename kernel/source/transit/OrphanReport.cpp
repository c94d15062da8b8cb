// The report of values left in a queue when its last handle goes.
#include "kernel/source/transit/TransitQueueRecord.h"

#include "kernel/source/direct_objects/DirectObjectInternals.h"

#include <cstdio>
#include <string>

namespace kernel::transit {

namespace {

// Prints the values still waiting in a queue to standard error, in a form close to Lua source.
// reportOrphans follows the blocks through their next pointers and gives each packed value to
// dumpValue, which calls itself for the keys and values of tables, one indent level deeper. The
// blocks are only read, so freeing them and releasing their direct objects stays with the caller.
void indent(int level)
{
    std::fprintf(stderr, "%*s", 4 * level, "");
}

// Writes the value at the item; returns its size.
size_t dumpValue(const unsigned char* item, int level)
{
    const unsigned char* payload = item + payloadOffset;
    switch (const int32_t type = typeOf(item)) {
    case packedNone:
    case packedNil:
        std::fputs("nil", stderr);
        break;
    case packedBoolean:
        std::fputs(readAt<int32_t>(payload) ? "true" : "false", stderr);
        break;
    case packedLightUserdata:
        std::fprintf(stderr, "LightUserData( 0x%08lx", static_cast<unsigned long>(readAt<uintptr_t>(payload)));
        break;
    case packedNumber:
        std::fprintf(stderr, "%lf", readAt<double>(payload));
        break;
    case packedString:
        std::fputc('"', stderr);
        // Written by length, because a Lua string may contain zero bytes.
        std::fwrite(item + stringOffset, 1, readAt<uint64_t>(payload), stderr);
        std::fputc('"', stderr);
        break;
    case packedTable: {
        std::fputs("{\n", stderr);
        size_t size = scalarItemSize;
        for (uint32_t pairs = readAt<uint32_t>(payload); pairs > 0; --pairs) {
            indent(level + 1);
            std::fputs("[ ", stderr);
            // Each call returns the size of what it printed, so item + size is the next key or
            // value.
            size += dumpValue(item + size, level + 1);
            std::fputs(" ] = ", stderr);
            size += dumpValue(item + size, level + 1);
            std::fputs(",\n", stderr);
        }
        indent(level);
        std::fputs("}", stderr);
        return size;
    }
    case packedDirectObject:
        std::fprintf(stderr, "DirectObject( %s )",
            direct_objects::nameOf(readAt<const ZtDirectObjectClass*>(payload)));
        break;
    default:
        std::fprintf(stderr, "Transit( %d )", type);
    }
    // Only the cases that print a single item get here; a table has returned the size it gathered
    // on the way.
    return packedValueSize(item);
}

}

void reportOrphans(const CargoBlock* head)
{
    std::fputs("Objects orphaned in transit queue\n", stderr);
    for (const CargoBlock* block = head; block; block = block->next) {
        dumpValue(block->value(), 0);
        std::fputc('\n', stderr);
    }
}

}
