// Direct objects: class checks up the superclass chain, fields and metamethods through their
// wrappers, packing and copies that hand over what an instance holds, class objects, statistics.
#include "kernel/tests/support/KernelTesting.h"

#include <cstring>
#include <string>
#include <vector>

using namespace kernel::testing;

namespace {

// A box holds a value and maybe one counted resource, which copies share or hand over.
struct Box {
    // The plain part of a box, copied bit for bit. The tests use it to recognise a box after a
    // copy.
    double value;
    // Nonzero while this box owns one unit of liveResources and so has to give it back.
    int32_t holdsResource;
};

// Goes up when a resource is taken or shared and down when one is released. A move leaves it as it
// is, because the owner changes but not the number. Tests read it to see who still owns what.
int liveResources = 0;

Box* box(void* instance)
{
    return static_cast<Box*>(instance);
}

// Getters, setters and methods share this form: the instance comes already checked by the wrapper,
// and the result is the number of Lua values pushed.
int getValue(void* instance, lua_State* L)
{
    lua_pushnumber(L, box(instance)->value);
    return 1;
}

int setValue(void* instance, lua_State* L)
{
    // The arguments stand as for __newindex: the object at index 1, the field's name at 2 and the
    // new value at 3.
    box(instance)->value = luaL_checknumber(L, 3);
    return 0;
}

int takeResource(void* instance, lua_State* L)
{
    // A box that already holds a resource is not counted a second time.
    if (lua_toboolean(L, 3) && !box(instance)->holdsResource)
        ++liveResources;
    box(instance)->holdsResource = 1;
    return 0;
}

int holdsResource(void* instance, lua_State* L)
{
    lua_pushboolean(L, box(instance)->holdsResource);
    return 1;
}

int add(void* instance, lua_State* L)
{
    // The wrapper takes the object from index 1, so the other operand is at 2. That is why b + 1
    // works while 1 + Box() is refused.
    lua_pushnumber(L, box(instance)->value + luaL_checknumber(L, 2));
    return 1;
}

// This and the next function differ only in their text, which shows whether the superclass's or
// the subclass's method was called.
int describeBox(void*, lua_State* L)
{
    lua_pushstring(L, "box");
    return 1;
}

int describeLabelled(void*, lua_State* L)
{
    lua_pushstring(L, "labelled box");
    return 1;
}

// Called with a null state when a packed copy is released.
int releaseBox(void* instance, lua_State*)
{
    // The flag is cleared after counting down, so a second release of the same box changes
    // nothing.
    if (box(instance)->holdsResource)
        --liveResources;
    box(instance)->holdsResource = 0;
    return 0;
}

void copyBox(void* destination, const void* source, size_t size, int moveSemantics)
{
    // Copies the flag along with the value, so the destination already claims the resource. What
    // follows only settles the count or the source's claim.
    std::memcpy(destination, source, size);
    // The source comes as const, but a move has to clear its flag.
    auto* original = static_cast<Box*>(const_cast<void*>(source));
    if (!original->holdsResource)
        return;
    // On a move the source gives up its claim and the count stays. On a share both boxes own a
    // resource, so the count rises by one and each release later takes one off.
    if (moveSemantics)
        original->holdsResource = 0;
    else
        ++liveResources;
}

// LabelledBox(value): a labelled box holding the value.
int constructLabelled(const ZtDirectObjectClass* objectClass, lua_State* L)
{
    // The class object is argument 1, so the value is at index 2 and defaults to 0. In an
    // assignment the right side is evaluated first, so the argument is read before the new object
    // is pushed. For LabelledBox() without arguments the object itself lands at index 2 and would
    // otherwise be read as the value.
    box(ZtDirectObject_checkPushAllocToLua(L, objectClass))->value = luaL_optnumber(L, 2, 0);
    return 1;
}

int customIndex(lua_State* L)
{
    // Returns text made from the key, so a test can tell that the lookup came this far.
    lua_pushfstring(L, "custom %s", lua_tostring(L, 2));
    return 1;
}

void customize(lua_State* L, int metatable, int)
{
    // The metatable is given as a stack index and used after another push, so it has to be counted
    // from the bottom of the stack.
    lua_pushcfunction(L, customIndex);
    lua_setfield(L, metatable, "__index");
}

// The metamethods __add and __gc are listed beside ordinary methods. The empty entry marks the end
// of the table, here and in the tables below.
const ZtDirectObjectMethod boxMethods[] = {
    {"describe", describeBox}, {"__add", add}, {"__gc", releaseBox}, {nullptr, nullptr}};
// Each entry has a name, a getter and a setter. A null in place of one makes the field write-only,
// like "resource", or read-only, like "holding".
const ZtDirectObjectField boxFields[] = {{"value", getValue, setValue}, {"resource", nullptr, takeResource},
    {"holding", holdsResource, nullptr}, {nullptr, nullptr, nullptr}};
// Has no superclass, no customiser and no constructor. Box() still makes an instance, since a
// constructor is optional.
const ZtDirectObjectClass boxClass = {nullptr, "Box", sizeof(Box), nullptr, nullptr, copyBox, boxMethods, boxFields};

// Overrides describe only. The rest, such as the field "value", is found through the superclass.
const ZtDirectObjectMethod labelledMethods[] = {{"describe", describeLabelled}, {nullptr, nullptr}};
// The size 0 adds no data of its own: a labelled box is read and written as a Box.
const ZtDirectObjectClass labelledClass = {
    &boxClass, "LabelledBox", 0, customize, constructLabelled, nullptr, labelledMethods, nullptr};

// Opens a state in which both classes are globals. The class tables are constants shared by all
// universes, while the class objects are made anew in each one.
class DirectObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = openState(universe);
        // The counter outlives a test, so it starts again from zero here.
        liveResources = 0;
    }
    void TearDown() override { ZtLuaState_close(state); }

    // Static and given the universe, so a test can prepare a second universe in the same way as
    // the fixture's own.
    static lua_State* openState(const UniversePtr& in)
    {
        lua_State* opened = ZtLuaState_open(in.get());
        runNative(opened, [](lua_State* L) {
            ZtDirectObject_checkPushClassToLua(L, &boxClass);
            lua_setglobal(L, "Box");
            ZtDirectObject_checkPushClassToLua(L, &labelledClass);
            lua_setglobal(L, "LabelledBox");
            return std::string();
        });
        return opened;
    }

    Outcome run(const std::string& code) { return runChunk(state, code); }

    // Declared in the fixture so that it is destroyed after TearDown has closed the state.
    UniversePtr universe = openUniverse();
    lua_State* state = nullptr;
};

}

TEST_F(DirectObject, SubclassInstancesPassTheSuperclassCheckAndNotTheReverse)
{
    // b.describe(l) takes the method from a plain box and gives it a labelled one. It passes the
    // check and answers "box", while l:describe() finds the override.
    EXPECT_EQ(run("local b, l = Box(), LabelledBox(4)\n"
                  "return table.concat({tostring(Box:testObject(l)), tostring(LabelledBox:testObject(b)),\n"
                  "  tostring(Box:testObject(1)), l:describe(), b.describe(l), l.value, type(b)}, ' ')")
                  .message,
        "true false false labelled box box 4 userdata");
    // The reverse: a method of the subclass refuses an instance of the superclass.
    EXPECT_EQ(run("local b = Box() return LabelledBox().describe(b)").message,
        "t:1: Expected object of class LabelledBox at index 1, got value of type userdata.");
    const Outcome native = runNative(state, [](lua_State* L) {
        pushValue(L, "Box()");
        const bool asBox = ZtDirectObject_fromLua(L, 1, &boxClass) != nullptr;
        const bool asLabelled = ZtDirectObject_fromLua(L, 1, &labelledClass) != nullptr;
        lua_pushnil(L);
        // For nil the optional form returns the default it was given. L serves only as a pointer
        // that is easy to recognise.
        const bool optional = ZtDirectObject_optFromLua(L, 2, &labelledClass, L) == L;
        // Raises an error, so the return below is not reached and the outcome is the message
        // instead of the three digits.
        ZtDirectObject_checkFromLua(L, 1, &labelledClass);
        return std::to_string(asBox) + std::to_string(asLabelled) + std::to_string(optional);
    });
    EXPECT_EQ(native.message, "Expected object of class LabelledBox at index 1, got value of type userdata.");
    EXPECT_TRUE(ZtDirectObject_classHasSuperclass(&labelledClass, &boxClass));
    EXPECT_FALSE(ZtDirectObject_classHasSuperclass(&boxClass, &labelledClass));
    // A null superclass is accepted and gives false, although boxClass itself has null in that
    // place.
    EXPECT_FALSE(ZtDirectObject_classHasSuperclass(&boxClass, nullptr));
}

TEST_F(DirectObject, FieldsMethodsAndMetamethodsGoThroughTheirWrappers)
{
    struct Case {
        const char* code;
        const char* result;
    };
    // The first case adds 2.5 and 2.5 + 1, which gives 6. The error cases tell apart a field that
    // lacks a getter or setter, an unknown name and a key that is not a string, for which only the
    // type is reported.
    const Case cases[] = {
        {"local b = Box() b.value = 2.5 return b.value + (b + 1)", "6"},
        {"local b = Box() b.resource = true return tostring(b.holding)", "true"},
        {"return Box().resource",
            "t:1: Attempt to read from field 'resource' of class 'Box'. This field does not support reading."},
        {"Box().holding = 1",
            "t:1: Attempt to write to field 'holding' of class 'Box'. This field does not support writing."},
        {"return Box().missing", "t:1: Unable to fetch property 'missing' from object of type 'Box'"},
        {"return Box()[1]", "t:1: Unable to fetch property keyed by value of type 'number' from object of type 'Box'"},
        {"Box().missing = 1", "t:1: Unable to set property 'missing' on object of type 'Box'"},
        {"Box()[true] = 1", "t:1: Unable to set property keyed by value of type 'boolean' on object of type 'Box'"},
        {"return 1 + Box()", "t:1: Expected object of class Box at index 1, got value of type number."},
        {"return getmetatable(Box())", "< private metatable >"},
        {"return LabelledBox().missing", "custom missing"},  // the customiser's __index after fields and methods
        {"local l = LabelledBox(1) l.value = 7 return l.value", "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.code).message, c.result) << c.code;
}

// A packed copy owns what the copy function gave it until it is unpacked or released.
TEST_F(DirectObject, PackedObjectsHandOverOrReleaseWhatTheyHold)
{
    const Outcome outcome = runNative(state, [](lua_State* L) {
        pushValue(L, "(function() local b = Box() b.value = 3 b.resource = true return b end)()");
        // With a null buffer the call only returns the size needed: the box still holds its
        // resource, although the move flag is set. The next call does the packing. The size is 24,
        // 8 more than the 16 bytes of a Box.
        std::vector<unsigned char> moved(ZtDirectObject_packFromLua(L, 1, nullptr, 1));
        ZtDirectObject_packFromLua(L, 1, moved.data(), 1);
        // After the move the box no longer holds the resource but the count is still 1, so the
        // buffer owns it now.
        std::string log = std::to_string(moved.size()) + " " + std::to_string(box(lua_touserdata(L, 1))->holdsResource)
            + std::to_string(liveResources);
        // With a null state the packed copy is released instead of unpacked, which takes the count
        // to 0. This gives the "010" in the expected text.
        ZtDirectObject_unpack(moved.data(), nullptr);  // never unpacked into a state
        log += std::to_string(liveResources);

        // Gives the emptied box a resource again by hand, so the flag and the counter have to be
        // changed together.
        box(lua_touserdata(L, 1))->holdsResource = 1;
        ++liveResources;
        // The last argument 0 asks for sharing, so after the packing both the box and the buffer
        // own a resource and the count is 2.
        std::vector<unsigned char> shared(ZtDirectObject_pack(&boxClass, lua_touserdata(L, 1), nullptr, 0));
        ZtDirectObject_pack(&boxClass, lua_touserdata(L, 1), shared.data(), 0);
        log += " " + std::to_string(liveResources);
        // Returns the number of bytes used, 24 again, and leaves the new object on top. Ownership
        // passes from the buffer to that object, so the count remains 2 and the buffer must not be
        // unpacked again.
        log += " " + std::to_string(ZtDirectObject_unpack(shared.data(), L)) + " ";
        const Box* unpacked = box(ZtDirectObject_fromLua(L, -1, &boxClass));
        log += std::to_string(unpacked->value) + std::to_string(unpacked->holdsResource) + std::to_string(liveResources);
        lua_pushnumber(L, 1);
        // A number is no direct object, which is reported as size 0 and not as an error.
        log += " " + std::to_string(ZtDirectObject_packFromLua(L, -1, nullptr, 0));
        return log;
    });
    EXPECT_EQ(outcome.message, "24 010 2 24 3.00000012 0");
}

TEST_F(DirectObject, CopiesBetweenUniversesShareOrMove)
{
    UniversePtr other = openUniverse("Other");
    lua_State* destination = openState(other);
    const Outcome outcome = runNative(state, [&](lua_State* L) {
        pushValue(L, "(function() local b = Box() b.value = 9 b.resource = true return b end)()");
        // Sharing returns 1 and raises the count to 2. The move below also returns 1, leaves the
        // count at 2 and clears the source's flag. The number is not copied and gives 0, so the
        // digits read 121200.
        std::string log = std::to_string(ZtDirectObject_copyFromLuaStateToLuaState(L, 1, destination, 0));
        log += std::to_string(liveResources);
        log += std::to_string(ZtDirectObject_copyFromLuaStateToLuaState(L, 1, destination, 1));
        log += std::to_string(liveResources) + std::to_string(box(lua_touserdata(L, 1))->holdsResource);
        lua_pushnumber(L, 1);
        log += std::to_string(ZtDirectObject_copyFromLuaStateToLuaState(L, -1, destination, 0));
        // The failed copy pushed nothing, so the top of the destination is still the second box,
        // with the value 9.
        return log + " " + std::to_string(box(lua_touserdata(destination, -1))->value);
    });
    EXPECT_EQ(outcome.message, "121200 9.000000");
    // Drops the references to both copies before closing. The source box gave its resource away,
    // so releasing these two has to bring the count to 0.
    lua_settop(destination, 0);
    ZtLuaState_close(destination);
    other.reset();  // collecting the two copies releases both resources
    EXPECT_EQ(liveResources, 0);
}

TEST_F(DirectObject, ClassObjectsAreMadeOncePerClass)
{
    const Outcome outcome = runNative(state, [](lua_State* L) {
        // The fixture has already made this class object, so both pushes and the global have to be
        // the same object.
        ZtDirectObject_checkPushClassToLua(L, &boxClass);
        ZtDirectObject_checkPushClassToLua(L, &boxClass);
        lua_getglobal(L, "Box");
        return std::to_string(lua_rawequal(L, 1, 2)) + std::to_string(lua_rawequal(L, 2, 3));
    });
    EXPECT_EQ(outcome.message, "11");
    EXPECT_EQ(runNative(state, [](lua_State* L) {
        // A null class raises a Lua error, which runNative returns as the message.
        ZtDirectObject_checkPushClassToLua(L, nullptr);
        return std::string();
    }).message, "No class description provided when pushing class.");
}

TEST_F(DirectObject, StatisticsCountLiveInstancesOnce)
{
    // Instances are counted under their own class only, so three objects raise Box by 2. The first
    // collection runs the finalisers and the second frees the objects. A class without live
    // instances reads 0 afterwards, not nil.
    EXPECT_EQ(run("local before = ZtObjectStatistics().Box or 0\n"
                  "local boxes = {Box(), Box(), LabelledBox()}\n"
                  "local up = ZtObjectStatistics().Box - before\n"
                  "boxes = nil collectgarbage() collectgarbage()\n"
                  "return up .. ' ' .. ZtObjectStatistics().Box - before .. ' ' .. ZtObjectStatistics().LabelledBox")
                  .message,
        "2 0 0");
    // Counted down twice and then collected (its resource released), the box is counted once.
    const Outcome outcome = runNative(state, [](lua_State* L) {
        pushValue(L, "(function() local b = Box() b.resource = true return b end)()");
        // Takes the box out of the statistics while it is still alive. The second call must have
        // no effect, or the count would fall below zero.
        ZtDirectObject_predecrementCount(L, 1);
        ZtDirectObject_predecrementCount(L, 1);
        pushValue(L, "ZtObjectStatistics().Box");
        // The count is already 0 while the resource is still held, which gives "01". The text is
        // copied into the log before the stack is cleared.
        std::string log = lua_tostring(L, -1) + std::to_string(liveResources);
        // Removes the last reference to the box, so the collections below can finalise it.
        lua_settop(L, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
        pushValue(L, "ZtObjectStatistics().Box");
        return log + " " + lua_tostring(L, -1) + std::to_string(liveResources);
    });
    EXPECT_EQ(outcome.message, "01 00");
}

// An object's class is its own: a metatable moved onto another userdata with the debug library
// makes no instance, and its collection closure called by hand counts it down once.
TEST_F(DirectObject, ObjectsAreKnownByTheirOwnRecordNotByAMetatable)
{
    struct Case {
        const char* code;
        const char* answer;
    };
    // The first two put Box's metatable on a userdata that is no box. The third is a real box
    // under the subclass's metatable, so it finds the subclass's describe and is refused by it.
    // The last does the same to a class object, whose own class has the name ZtDirectObject_Class.
    // The debug library is needed because plain getmetatable returns only a text.
    const Case cases[] = {
        {"local f = io.tmpfile() debug.setmetatable(f, debug.getmetatable(Box())) return f.value", "Box"},
        {"local p = newproxy() debug.setmetatable(p, debug.getmetatable(Box())) return p:describe()", "Box"},
        {"local b = Box() debug.setmetatable(b, debug.getmetatable(LabelledBox())) return b:describe()", "LabelledBox"},
        {"local p = newproxy() debug.setmetatable(p, debug.getmetatable(Box)) return p(1)", "ZtDirectObject_Class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Outcome outcome = run(c.code);
        // The wrapper has to raise an ordinary Lua error before it reads the foreign memory as a
        // box.
        EXPECT_EQ(outcome.status, LUA_ERRRUN);
        EXPECT_NE(outcome.message.find(std::string("Expected object of class ") + c.answer + " at index 1"),
            std::string::npos) << outcome.message;
    }
    // The first two collections clear away boxes left by the cases above, so that "before" does
    // not change during the test. The new box adds one, the two calls by hand take off one in
    // total, and the real collection at the end takes off no more.
    EXPECT_EQ(run("collectgarbage() collectgarbage() local before = ZtObjectStatistics().Box or 0\n"
                  "local b = Box() b.resource = true\n"
                  "local collect = debug.getmetatable(b).__gc\n"
                  "collect(b) collect(b)\n"
                  "local byHand = ZtObjectStatistics().Box - before\n"
                  "b = nil collectgarbage() collectgarbage()\n"
                  "return byHand .. ' ' .. ZtObjectStatistics().Box - before")
                  .message,
        "0 0");
}
