// Table access for native modules.
#include "kernel/source/lua_native_interface/ZtLuaTable.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"
#include "kernel/source/lua_native_interface/ZtLuaValues.h"

#include <lauxlib.h>

namespace {

// Typed field access is built from two choices: a field struct that says how one Lua type is
// tested, read and pushed, and a pushKey overload for string or integer keys. Typed reads go
// through pushField, which leaves table[key] on top, and then through a template that inspects and
// pops it, so a read that returns leaves the stack as it found it. Typed writes push key and value
// and let lua_settable take both. Metamethods may run in either direction, so reads and writes can
// raise Lua errors. The ZtLua_ functions work on the stack directly and leave their result there.
struct NumberField {
    using Value = lua_Number;
    static constexpr int type = LUA_TNUMBER;
    static Value read(lua_State* L, int index) { return lua_tonumber(L, index); }
    // The type is compared first because lua_tonumber also accepts numeric strings: a field
    // holding "12" gives 0.0 here, not 12.
    static Value convert(lua_State* L, int index) { return lua_type(L, index) == type ? read(L, index) : 0.0; }
    static void push(lua_State* L, Value value) { lua_pushnumber(L, value); }
};

struct StringField {
    using Value = const char*;
    static constexpr int type = LUA_TSTRING;
    static Value read(lua_State* L, int index) { return lua_tostring(L, index); }
    // The type test keeps numbers away from lua_tostring, which would convert the stack slot in
    // place: a field holding 5 gives null, not "5".
    static Value convert(lua_State* L, int index) { return lua_type(L, index) == type ? read(L, index) : nullptr; }
    // lua_pushstring pushes nil for a null pointer, so setting a string field to null assigns nil
    // and removes the entry from a plain table.
    static void push(lua_State* L, Value value) { lua_pushstring(L, value); }
};

struct BooleanField {
    using Value = int;
    static constexpr int type = LUA_TBOOLEAN;
    static Value read(lua_State* L, int index) { return lua_toboolean(L, index); }
    // Lua truth applies without a type test: nil and false give 0, while the number 0 and the
    // empty string give 1.
    static Value convert(lua_State* L, int index) { return read(L, index); }
    static void push(lua_State* L, Value value) { lua_pushboolean(L, value); }
};

void pushKey(lua_State* L, const char* key)
{
    // lua_pushstring would turn a null key into nil, which a read would answer with nil as if the
    // field were absent.
    ZT_LUA_REQUIRE(L, key);
    lua_pushstring(L, key);
}

void pushKey(lua_State* L, int32_t key)
{
    lua_pushinteger(L, key);
}

// Pushes table[key].
template <typename Key>
void pushField(lua_State* L, int table, Key key)
{
    // The index is resolved before anything is pushed, since a relative index such as -1 would
    // name the key once the key is on the stack.
    table = ZtLua_normalize(L, table);
    luaL_checkstack(L, 2, "table field");
    pushKey(L, key);
    ZtLua_getTable(L, table);
}

// Reads the field on top and pops it.
template <typename Value, typename Read>
Value popped(lua_State* L, Read read)
{
    // The value is taken while its slot still exists. When read raises an error the pop is
    // skipped, and the error's unwinding discards the slot.
    const Value value = read(L);
    lua_pop(L, 1);
    return value;
}

template <typename Field>
typename Field::Value checkedTop(lua_State* L)
{
    // Nothing is converted: the string "5" fails a number check, and so does nil, which makes a
    // missing field an error for the "check" functions.
    luaL_checktype(L, -1, Field::type);
    return Field::read(L, -1);
}

// A missing field and one of the wrong type give the same fallback; hasField tells a real 0.0 or
// false from either.
template <typename Field, typename Key>
typename Field::Value toField(lua_State* L, int table, Key key)
{
    pushField(L, table, key);
    return popped<typename Field::Value>(L, [](lua_State* state) { return Field::convert(state, -1); });
}

template <typename Field, typename Key>
typename Field::Value checkField(lua_State* L, int table, Key key)
{
    pushField(L, table, key);
    return popped<typename Field::Value>(L, checkedTop<Field>);
}

template <typename Field, typename Key>
int isField(lua_State* L, int table, Key key)
{
    pushField(L, table, key);
    return popped<int>(L, [](lua_State* state) { return lua_type(state, -1) == Field::type; });
}

// Only nil selects the default. With a default of 3, nil gives 3, the number 7 gives 7, and the
// string "7" raises an error in checkedTop.
template <typename Field, typename Key>
typename Field::Value optField(lua_State* L, int table, Key key, typename Field::Value defaultValue)
{
    pushField(L, table, key);
    // ZtLua_popNil has already removed the nil, so this return leaves the stack balanced too.
    if (ZtLua_popNil(L))
        return defaultValue;
    return popped<typename Field::Value>(L, checkedTop<Field>);
}

// On a type mismatch *value keeps what the caller put there. A stored false counts as present: the
// result is 1 and *value becomes 0.
template <typename Field, typename Key>
int hasField(lua_State* L, int table, Key key, typename Field::Value* value)
{
    pushField(L, table, key);
    const bool has = lua_type(L, -1) == Field::type;
    if (has && value)
        *value = Field::read(L, -1);
    lua_pop(L, 1);
    return has;
}

template <typename Field, typename Key>
void setField(lua_State* L, int table, Key key, typename Field::Value value)
{
    // Two pushes follow, so a relative table index has to be resolved first.
    table = ZtLua_normalize(L, table);
    luaL_checkstack(L, 2, "table field");
    pushKey(L, key);
    Field::push(L, value);
    // Takes both key and value off the stack and honours __newindex.
    lua_settable(L, table);
}

}

// Works on a key already on top, so lookups can be chained: if a.b is nil, asking it for c gives
// nil instead of an error. Other values that cannot be indexed, such as a number, still raise in
// lua_gettable.
void ZtLua_getTable(lua_State* L, int tableIndex)
{
    tableIndex = ZtLua_normalize(L, tableIndex);
    if (lua_isnil(L, tableIndex) || lua_isnil(L, -1)) {
        lua_pop(L, 1);
        // The nil takes the place of the popped key, so the stack height is the same on both
        // paths.
        lua_pushnil(L);
        return;
    }
    lua_gettable(L, tableIndex);
}

// The key is compared by address and never dereferenced here, so a reader needs the same pointer
// that stored the value.
void ZtLua_rawGetUD(lua_State* L, int tableIndex, const void* key)
{
    ZT_LUA_REQUIRE_AS(L, lua_type(L, tableIndex) == LUA_TTABLE, "(lua_type(L, (source)) == 5)");
    tableIndex = ZtLua_normalize(L, tableIndex);
    luaL_checkstack(L, 1, "raw read");
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, tableIndex);
}

void ZtLua_deref(lua_State* L)
{
    // The stack goes from table, key to table, value, and the remove then leaves only the value.
    // There is no nil guard as in ZtLua_getTable, so a nil table raises an error.
    lua_gettable(L, -2);
    lua_remove(L, -2);
}

void ZtLua_rawDeref(lua_State* L)
{
    // lua_rawget expects a real table and consults no metatable, so the type is required first.
    ZT_LUA_REQUIRE_AS(L, lua_type(L, -2) == LUA_TTABLE, "(lua_type(L, (-2)) == 5)");
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void ZtLua_rawDerefIndexed(lua_State* L, int n)
{
    ZT_LUA_REQUIRE_AS(L, lua_type(L, -1) == LUA_TTABLE, "(lua_type(L, (-1)) == 5)");
    // This pushes the element above the table and the next line removes the table, so the stack
    // height does not change.
    lua_rawgeti(L, -1, n);
    lua_remove(L, -2);
}

lua_Number ZtLuaTable_toNumber(lua_State* L, int table, const char* key)
{
    return toField<NumberField>(L, table, key);
}

lua_Number ZtLuaTable_checkNumber(lua_State* L, int table, const char* key)
{
    return checkField<NumberField>(L, table, key);
}

int ZtLuaTable_isNumber(lua_State* L, int table, const char* key)
{
    return isField<NumberField>(L, table, key);
}

lua_Number ZtLuaTable_optNumber(lua_State* L, int table, const char* key, lua_Number defaultValue)
{
    return optField<NumberField>(L, table, key, defaultValue);
}

int ZtLuaTable_hasNumber(lua_State* L, int table, const char* key, lua_Number* value)
{
    return hasField<NumberField>(L, table, key, value);
}

void ZtLuaTable_setNumber(lua_State* L, int table, const char* key, lua_Number value)
{
    setField<NumberField>(L, table, key, value);
}

const char* ZtLuaTable_toString(lua_State* L, int table, const char* key)
{
    return toField<StringField>(L, table, key);
}

const char* ZtLuaTable_checkString(lua_State* L, int table, const char* key)
{
    return checkField<StringField>(L, table, key);
}

int ZtLuaTable_isString(lua_State* L, int table, const char* key)
{
    return isField<StringField>(L, table, key);
}

const char* ZtLuaTable_optString(lua_State* L, int table, const char* key, const char* defaultValue)
{
    return optField<StringField>(L, table, key, defaultValue);
}

int ZtLuaTable_hasString(lua_State* L, int table, const char* key, const char** value)
{
    return hasField<StringField>(L, table, key, value);
}

void ZtLuaTable_setString(lua_State* L, int table, const char* key, const char* value)
{
    setField<StringField>(L, table, key, value);
}

int ZtLuaTable_toBoolean(lua_State* L, int table, const char* key)
{
    return toField<BooleanField>(L, table, key);
}

// Demands a real boolean, unlike ZtLuaTable_toBoolean, which accepts any value by its truth.
int ZtLuaTable_checkBoolean(lua_State* L, int table, const char* key)
{
    return checkField<BooleanField>(L, table, key);
}

int ZtLuaTable_isBoolean(lua_State* L, int table, const char* key)
{
    return isField<BooleanField>(L, table, key);
}

// A stored false wins over a true default, because only nil selects the default.
int ZtLuaTable_optBoolean(lua_State* L, int table, const char* key, int defaultValue)
{
    return optField<BooleanField>(L, table, key, defaultValue);
}

int ZtLuaTable_hasBoolean(lua_State* L, int table, const char* key, int* value)
{
    return hasField<BooleanField>(L, table, key, value);
}

void ZtLuaTable_setBoolean(lua_State* L, int table, const char* key, int value)
{
    setField<BooleanField>(L, table, key, value);
}

// The index is used as the key unchanged, so the first element of an ordinary Lua sequence is at
// 1, not 0.
lua_Number ZtLuaTable_toNumberAtIndex(lua_State* L, int table, int32_t index)
{
    return toField<NumberField>(L, table, index);
}

lua_Number ZtLuaTable_checkNumberAtIndex(lua_State* L, int table, int32_t index)
{
    return checkField<NumberField>(L, table, index);
}

int ZtLuaTable_isNumberAtIndex(lua_State* L, int table, int32_t index)
{
    return isField<NumberField>(L, table, index);
}

lua_Number ZtLuaTable_optNumberAtIndex(lua_State* L, int table, int32_t index, lua_Number defaultValue)
{
    return optField<NumberField>(L, table, index, defaultValue);
}

int ZtLuaTable_hasNumberAtIndex(lua_State* L, int table, int32_t index, lua_Number* value)
{
    return hasField<NumberField>(L, table, index, value);
}

void ZtLuaTable_setNumberAtIndex(lua_State* L, int table, int32_t index, lua_Number value)
{
    setField<NumberField>(L, table, index, value);
}

const char* ZtLuaTable_toStringAtIndex(lua_State* L, int table, int32_t index)
{
    return toField<StringField>(L, table, index);
}

const char* ZtLuaTable_checkStringAtIndex(lua_State* L, int table, int32_t index)
{
    return checkField<StringField>(L, table, index);
}

int ZtLuaTable_isStringAtIndex(lua_State* L, int table, int32_t index)
{
    return isField<StringField>(L, table, index);
}

const char* ZtLuaTable_optStringAtIndex(lua_State* L, int table, int32_t index, const char* defaultValue)
{
    return optField<StringField>(L, table, index, defaultValue);
}

int ZtLuaTable_hasStringAtIndex(lua_State* L, int table, int32_t index, const char** value)
{
    return hasField<StringField>(L, table, index, value);
}

void ZtLuaTable_setStringAtIndex(lua_State* L, int table, int32_t index, const char* value)
{
    setField<StringField>(L, table, index, value);
}

// A stored false counts as present. A nil table gives 0, through the guard in ZtLua_getTable.
int ZtLuaTable_hasKey(lua_State* L, int table, const char* name)
{
    pushField(L, table, name);
    const bool has = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return has;
}

void ZtLuaTable_setFrom(lua_State* L, int table, const char* name, int valueIndex)
{
    table = ZtLua_normalize(L, table);
    // Resolved before the key is pushed; otherwise a valueIndex of -1 would name the key itself.
    valueIndex = ZtLua_normalize(L, valueIndex);
    luaL_checkstack(L, 2, "table field");
    pushKey(L, name);
    // lua_settable consumes this copy, so the caller's value stays where it was on the stack.
    lua_pushvalue(L, valueIndex);
    lua_settable(L, table);
}

// luaL_ref pops the value on top and stores it in the table under the integer it returns; a nil
// value gives LUA_REFNIL and takes no slot. Release the reference with ZtLuaTable_unref on the
// same table.
int ZtLuaTable_ref(lua_State* L, int table)
{
    luaL_checkstack(L, 5, "space for ref");
    return luaL_ref(L, table);
}

void ZtLuaTable_unref(lua_State* L, int table, int reference)
{
    if (reference != LUA_NOREF)
        luaL_unref(L, table, reference);
}
