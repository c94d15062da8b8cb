// "optimize.VirtualizedTree": an aggregated call tree handed to the scripts, owned by its script object.
#pragma once

#include <cstdint>
#include <memory>

struct lua_State;

namespace telemetry {
class AggregateMetricForest;
}

namespace panels {

constexpr const char* virtualizedTreeTypeName = "optimize.VirtualizedTree";

// What the rows of a bound control are ordered by: the constants of the type, one per column.
enum SortMethod : int32_t {
    kFunctionSort = 1,
    kSelfTimeSort = 2,
    kTotalTimeSort = 3,
    kInvocationCountSort = 4,
    kStartTimeSort = 5,
    kFunctionCategorySort = 6,
    kTotalAllocationsSort = 7,
    kSelfAllocationsSort = 8,
    kTotalBytesSort = 9,
    kSelfBytesSort = 10,
};

// What a control library keeps in a tree object: freed with the object, before the forest, so that its
// destructor may still read the forest while it lets go of a control.
class TreeAttachment {
public:
    virtual ~TreeAttachment() = default;
};

// The metatable, its own __index, with __gc, release and the sort constants; left on the stack.
void registerVirtualizedTree(lua_State* L);

// Pushes a new tree object that owns the forest; it is freed when the object is collected or released.
// The forest reads the names and values of the database of run `run`, which may close before the
// object goes: readers lock that run and find it open first.
void pushVirtualizedTree(lua_State* L, std::unique_ptr<telemetry::AggregateMetricForest> forest, uint32_t run);

// The forest of the tree object at `index` (argument errors for another value); null once released.
telemetry::AggregateMetricForest* checkVirtualizedTree(lua_State* L, int index);
// The id of the run whose database the tree object's forest reads.
uint32_t virtualizedTreeRun(lua_State* L, int index);

// The attachment of the tree object at `index`, null when it has none or was released.
TreeAttachment* virtualizedTreeAttachment(lua_State* L, int index);
// Gives the live tree object at `index` its attachment, freeing one it had.
void attachToVirtualizedTree(lua_State* L, int index, std::unique_ptr<TreeAttachment> attachment);

}
