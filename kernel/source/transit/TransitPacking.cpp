// Packing script values into cargo blocks in two passes (sizes, then bytes), and unpacking them.
#include "kernel/source/transit/TransitPacking.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"
#include "kernel/source/transit/TransitExtensions.h"

#include <lauxlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kernel::transit {

namespace {

// A shared sub-table is packed once for every path to it, so a small value can stand for an
// enormous cargo: the counting pass refuses what passes either bound.
constexpr size_t largestCargo = size_t{64} << 20;
// That is 4194304, with tables, keys and plain values each counted as one.
constexpr size_t mostValues = size_t{4} << 20;

// One pass over a value: with a null destination only the size. The tables on the current path
// are kept, so a table met again inside itself fails instead of recursing without end.
class Packer {
public:
    Packer(lua_State* state, bool moveSemantics, unsigned char* destination)
        : L_(state), moveSemantics_(moveSemantics), counting_(!destination), writer_(destination)
    {
    }

    // The size written, or 0 when the value cannot be packed.
    size_t pack(int index) { return value(index) ? writer_.size() : 0; }

private:
    // Writes the value with all it contains at the writer's end. The index must be absolute,
    // because table() pushes a key before using it again.
    bool value(int index)
    {
        // Checked while counting, before packCargo has allocated the block, so the error leaves no
        // block behind.
        if (counting_ && (++values_ > mostValues || writer_.size() > largestCargo))
            luaL_error(L_, "Value too large for transit: more than %d MiB of cargo or %d values.",
                static_cast<int>(largestCargo >> 20), static_cast<int>(mostValues));
        switch (const int type = lua_type(L_, index)) {
        case LUA_TNONE:
        case LUA_TNIL:
            // LUA_TNONE is -1 and LUA_TNIL is 0, the same as packedNone and packedNil, so the Lua
            // type can be written as it is.
            writer_.scalar<int32_t>(type, 0);
            return true;
        case LUA_TBOOLEAN:
            writer_.scalar<int32_t>(packedBoolean, lua_toboolean(L_, index));
            return true;
        case LUA_TLIGHTUSERDATA:
            writer_.scalar(packedLightUserdata, lua_touserdata(L_, index));
            return true;
        case LUA_TNUMBER:
            writer_.scalar(packedNumber, lua_tonumber(L_, index));
            return true;
        case LUA_TSTRING: {
            size_t length = 0;
            // This runs only for real strings. On a number key lua_tolstring would convert the key
            // in place and confuse the lua_next loop in table().
            const char* bytes = lua_tolstring(L_, index, &length);
            writer_.string(bytes, length);
            return true;
        }
        case LUA_TTABLE:
            return table(index);
        case LUA_TUSERDATA:
            return directObject(index);
        // Functions and threads come here, as they have no packed form without an extension.
        default:
            return extension(type, index);
        }
    }

    // Writes the table's item, then each pair through value(), and fills in the pair count last,
    // when it is known. A failure abandons the whole pass, so path_ is not unwound then.
    bool table(int index)
    {
        if (lua_getmetatable(L_, index)) {
            lua_pop(L_, 1);
            return fail("Tables with metatables are not supported for transit copying\n");
        }
        const void* table = lua_topointer(L_, index);
        // path_ holds only the tables still open. The same table twice side by side, as in {t, t},
        // is packed twice; only t inside t is refused.
        if (std::find(path_.begin(), path_.end(), table) != path_.end())
            return fail("Tables with cycles are not supported for transit copying\n");
        // With 200 tables open the next one is refused. This also bounds the recursion of walk and
        // Unpacker over the finished cargo.
        if (path_.size() >= deepestNesting)
            return fail("Tables nested too deeply for transit copying\n");
        // Room for the key, the value and the metatable that a nested table() may push before it
        // makes its own check.
        luaL_checkstack(L_, 3, "transit packing");
        path_.push_back(table);
        const size_t item = writer_.beginTable();
        uint32_t pairs = 0;
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            const int top = lua_gettop(L_);
            if (!value(top - 1) || !value(top)) {
                lua_pop(L_, 2);
                return false;
            }
            // Drops the value but keeps the key, from which lua_next continues.
            lua_pop(L_, 1);
            ++pairs;
        }
        path_.pop_back();
        writer_.endTable(item, pairs);
        return true;
    }

    bool directObject(int index)
    {
        // A null payload asks for the size only, in both passes; the object is written when the
        // writer has a destination.
        const size_t size = ZtDirectObject_packFromLua(L_, index, nullptr, moveSemantics_);
        if (size == 0)
            return fail("Userdata not a direct object\n");
        if (unsigned char* payload = writer_.payload(packedDirectObject, size))
            ZtDirectObject_packFromLua(L_, index, payload, moveSemantics_);
        return true;
    }

    bool extension(int type, int index)
    {
        ZtTransitExtension found{};
        if (!findExtension(type, found)) {
            std::fprintf(stderr, "Transit of type %d unimplemented\n", type);
            return false;
        }
        // This size must agree with what sizeOf later finds in the payload, because walk and
        // Unpacker step by that. Unlike for a direct object, 0 is no failure here.
        const size_t size = found.pack(type, nullptr, L_, index);
        if (unsigned char* payload = writer_.payload(type, size))
            found.pack(type, payload, L_, index);
        return true;
    }

    // The false travels up through each open table, so pack gives 0 and packCargo a null block.
    static bool fail(const char* message)
    {
        std::fputs(message, stderr);
        return false;
    }

    lua_State* L_;
    bool moveSemantics_;
    bool counting_;  // the first pass, which checks the bounds
    size_t values_ = 0;
    CargoWriter writer_;
    std::vector<const void*> path_;
};

// Pushes values in the order they were packed; position() is the item being unpacked.
class Unpacker {
public:
    Unpacker(lua_State* state, unsigned char* value) : L_(state), at_(value) {}

    const unsigned char* position() const { return at_; }

    // Pushes one value and moves at_ past its item. Outside tables at_ moves only after the push,
    // so when that throws, position() still names the item whose contents were not handed over.
    void value()
    {
        unsigned char* item = at_;
        unsigned char* payload = item + payloadOffset;
        switch (const int32_t type = typeOf(item)) {
        case packedNone:
        case packedNil:
            lua_pushnil(L_);
            at_ += scalarItemSize;
            return;
        case packedBoolean:
            lua_pushboolean(L_, readAt<int32_t>(payload));
            at_ += scalarItemSize;
            return;
        case packedLightUserdata:
            lua_pushlightuserdata(L_, readAt<void*>(payload));
            at_ += scalarItemSize;
            return;
        case packedNumber:
            lua_pushnumber(L_, readAt<double>(payload));
            at_ += scalarItemSize;
            return;
        case packedString: {
            const auto length = readAt<uint64_t>(payload);
            lua_pushlstring(L_, reinterpret_cast<const char*>(item + stringOffset), length);
            at_ += stringItemSize(length);
            return;
        }
        case packedTable:
            table(readAt<uint32_t>(payload));
            return;
        case packedDirectObject:
            // The unpacking returns the payload's size, which is rounded up to reach the next
            // item: 20 bytes give 8 + 24 = 32.
            at_ += payloadItemSize(ZtDirectObject_unpack(payload, L_));
            return;
        default:
            extension(type, payload);
        }
    }

private:
    void table(uint32_t pairs)
    {
        luaL_checkstack(L_, 3, "transit unpacking");
        // The table's own item holds nothing to release, so at_ can move on to the first key
        // before the table exists.
        at_ += scalarItemSize;
        // The count is only a size hint, capped because lua_createtable takes an int.
        lua_createtable(L_, 0, static_cast<int>(std::min<uint32_t>(pairs, INT32_MAX)));
        for (uint32_t pair = 0; pair < pairs; ++pair) {
            value();
            value();
            lua_rawset(L_, -3);
        }
    }

    void extension(int32_t type, const unsigned char* payload)
    {
        ZtTransitExtension found{};
        if (!findExtension(type, found)) {
            std::fprintf(stderr, "Unknown lua type: %d\n", type);
            ZT_REQUIRE(0);
        }
        found.unpack(type, payload, L_);
        // sizeOf reads the payload after unpack has used it, so unpack must leave it readable.
        at_ += payloadItemSize(found.sizeOf(type, payload));
    }

    lua_State* L_;
    unsigned char* at_;
};

}

CargoBlock* packCargo(lua_State* L, int index, bool canUseMoveSemantics)
{
    index = ZtLua_normalize(L, index);
    const size_t size = Packer(L, canUseMoveSemantics, nullptr).pack(index);
    if (size == 0)
        return nullptr;
    CargoBlock* block = newCargoBlock(size);
    // A new Packer starts with an empty path and size 0, and must meet the same value unchanged to
    // reach the same size.
    const size_t written = Packer(L, canUseMoveSemantics, block->value()).pack(index);
    // Freed ahead of the requirement below, which fails on the same mismatch.
    if (written != size)
        freeCargoMemory(block);
    ZT_REQUIRE_AS(size == written, "size == packTransitValue( L, index, canUseMoveSemantics, p )");
    return block;
}

// Takes over the block, which is gone afterwards whether the value was pushed or an exception
// passes on.
void unpackCargo(lua_State* L, CargoBlock* block)
{
    Unpacker unpacker(L, block->value());
    try {
        unpacker.value();
    } catch (...) {
        // Direct objects before the position already belong to the Lua state, so only the rest are
        // released.
        releaseCargoBlock(block, unpacker.position());
        throw;
    }
    // Unpacking has handed over every direct object, so only the memory is left to free.
    freeCargoMemory(block);
}

}
