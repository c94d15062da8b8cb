// Transit queues between two universes: values compared on arrival, queues sent through queues,
// native cargo, refusals that append nothing, waits, bare strings, extensions and the orphan report.
#include "kernel/tests/support/KernelTesting.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace kernel::testing;

namespace {

using Clock = std::chrono::steady_clock;

// Only its address is used. Both universes live in one process, so the pointer means the same on
// either side and can be compared after the trip.
int marker;

// A point holds one number; it travels by plain copy.
int getX(void* instance, lua_State* L)
{
    // The instance is the bare double itself, in line with the sizeof(double) in the class below.
    lua_pushnumber(L, *static_cast<double*>(instance));
    return 1;
}

// The list ends with an entry whose name is null; x has a getter and nothing in the third place.
const ZtDirectObjectField pointFields[] = {{"x", getX, nullptr}, {nullptr, nullptr, nullptr}};
// A plain byte copy is enough because a double owns nothing. A class holding pointers to its own
// memory would end up with two instances sharing it.
const ZtDirectObjectClass pointClass = {
    nullptr, "Point", sizeof(double), nullptr, nullptr, ZtDirectObject_memcpy, nullptr, pointFields};

// Deep equality that takes NaN as equal to itself and tells -0 from 0.
const char* const sameFunction = R"(
function same(a, b)
  if type(a) ~= type(b) then return false end
  if type(a) == 'number' then
    if a ~= a then return b ~= b end
    return a == b and 1 / a == 1 / b
  end
  if type(a) ~= 'table' then return a == b end
  for k, v in pairs(a) do
    local found = false
    for l, w in pairs(b) do
      if same(k, l) and same(v, w) then found = true end
    end
    if not found then return false end
  end
  local count = 0
  for _ in pairs(a) do count = count - 1 end
  for _ in pairs(b) do count = count + 1 end
  return count == 0
end)";

// A sending and a receiving universe; each state has "kernel", "queue" (one shared queue),
// "marker" (a light userdata) and "same".
class Transit : public ::testing::Test {
protected:
    void SetUp() override
    {
        sender = openState(senderUniverse);
        receiver = openState(receiverUniverse);
        ASSERT_EQ(runNative(sender, [this](lua_State* L) {
            ZtTransitQueue_new_L(L);
            // lua_setglobal pops a value, so a second copy is pushed and the original stays on top
            // for the copy to the other state.
            lua_pushvalue(L, -1);
            lua_setglobal(L, "queue");
            // Puts a handle on the receiver's stack, which the next line names. Both globals then
            // refer to one queue, which the tests use to pass values across.
            ZtDirectObject_copyFromLuaStateToLuaState(L, -1, receiver, 0);
            lua_setglobal(receiver, "queue");
            return std::string();
        }).status, 0);
    }
    void TearDown() override
    {
        // The states close here, before the fixture's destructor lets the universes go.
        ZtLuaState_close(sender);
        ZtLuaState_close(receiver);
    }

    static lua_State* openState(const UniversePtr& universe)
    {
        lua_State* opened = ZtLuaState_open(universe.get());
        runNative(opened, [](lua_State* L) {
            // Called directly as a C++ function, so its table simply stays on this stack for
            // lua_setglobal to take.
            KrKernelTable_L(L);
            lua_setglobal(L, "kernel");
            lua_pushlightuserdata(L, &marker);
            lua_setglobal(L, "marker");
            return std::string();
        });
        // Each state needs its own copy of the function, since Lua functions are not shared
        // between universes.
        runChunk(opened, sameFunction);
        return opened;
    }

    // A native handle on the shared queue.
    ZtTransitQueue* retainQueue()
    {
        ZtTransitQueue* native = nullptr;
        runNative(sender, [&](lua_State* L) {
            lua_getglobal(L, "queue");
            // The handle is retained and does not depend on the Lua stack, so the caller has to
            // give it back with ZtTransitQueue_release.
            native = ZtTransitQueue_checkRetainFromLua(L, -1);
            return std::string();
        });
        return native;
    }

    Outcome send(const std::string& code) { return runChunk(sender, code); }
    Outcome receive(const std::string& code) { return runChunk(receiver, code); }

    UniversePtr senderUniverse = openUniverse("Sender");
    UniversePtr receiverUniverse = openUniverse("Receiver");
    lua_State* sender = nullptr;
    lua_State* receiver = nullptr;
};

}

TEST_F(Transit, ValuesArriveAsTheyWereSent)
{
    // Lua source rather than values: each text is evaluated once in the sender, to be sent, and
    // once in the receiver, to be compared with what arrived.
    const char* values[] = {
        "nil",
        "true",
        "false",
        "0",
        "-0",
        "1 / 0",
        "-1 / 0",
        "0 / 0",
        "-1.5e300",
        "'a\\0b\\0'",
        "''",
        "marker",
        "{}",
        "{1, 2, {x = {y = 'z', [3.5] = -0}}, [true] = false, s = 'a\\0'}",
        "{[{1}] = {[{}] = 0 / 0}}",
        "{{{{{{{{{{'deep'}}}}}}}}}}",
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(send(std::string("queue:enqueue(") + value + ")").status, 0);
        // take counts the results as well. A sent nil gives one result and an empty queue gives
        // none, which a look at v alone could not tell apart.
        EXPECT_EQ(receive(std::string("local function take(...) return select('#', ...), ... end\n"
                                      "local n, v = take(queue:dequeue(false))\n"
                                      "return tostring(n == 1 and same(v, ") + value + "))")
                      .message,
            "true");
    }
    // A table shared without a cycle arrives as two copies.
    send("local shared = {1} queue:enqueue({shared, shared})");
    // The first comparison is by identity and must differ, the second is by content and must
    // agree.
    EXPECT_EQ(receive("local t = queue:dequeue(false) return tostring(t[1] ~= t[2] and same(t[1], t[2]))").message,
        "true");
}

TEST_F(Transit, QueuesTravelSharedOrMoved)
{
    // Three ways to send a queue: a is enqueued plainly and shared, b is moved by the second
    // argument, and c is moved because its carrier was made with newTransitQueue(true). c comes
    // back into the same state under the new handle cAgain.
    ASSERT_EQ(send("a, b, c = kernel.newTransitQueue(), kernel.newTransitQueue(), kernel.newTransitQueue()\n"
                   "a:enqueue('in a') b:enqueue('in b') c:enqueue('in c')\n"
                   "queue:enqueue(a) queue:enqueue(b, true)\n"
                   "local mover = kernel.newTransitQueue(true) mover:enqueue(c) cAgain = mover:dequeue(false)")
                  .status,
        0);
    // Each queue arrives with its contents. The value put into a here must be visible to the
    // sender afterwards, which proves that both sides hold the same queue.
    EXPECT_EQ(receive("local a, b = queue:dequeue(false), queue:dequeue(false)\n"
                      "local seen = a:dequeue(false) .. ' ' .. b:dequeue(false)\n"
                      "a:enqueue('from receiver')\n"
                      "return seen")
                  .message,
        "in a in b");
    // a is shared with the receiver; b and c were moved away, leaving the sender's handles dead.
    EXPECT_EQ(send("return a:dequeue(false) .. ' ' .. cAgain:dequeue(false)").message, "from receiver in c");
    for (const char* dead : {"b", "c"})
        EXPECT_EQ(send(std::string("return ") + dead + ":dequeue(false)").message,
            "Assertion failed: the transit queue handle is live");
    // The stack is empty, so index 1 holds no value, and the message has to name both the expected
    // class and what was found.
    EXPECT_EQ(runNative(receiver, [](lua_State* L) {
        ZtTransitQueue_checkRetainFromLua(L, 1);
        return std::string();
    }).message, "Expected object of class TransitQueue at index 1, got value of type no value.");
}

TEST_F(Transit, NativeHandlesAndCargoBuiltItemByItem)
{
    ZtTransitQueue* native = retainQueue();
    EXPECT_TRUE(ZtTransitQueue_isEmpty(native));
    double point = 2.5;
    ZtTransitCargo* cargo = ZtTransitQueue_newCargo();
    // Announces four pairs. The pushes that follow are taken in turn as key and value, without a
    // closing call: "name", 1, "nested" and "point" are the keys.
    ZtTransitCargo_newTable(cargo, 4);
    ZtTransitCargo_pushString(cargo, "name");
    // The length is passed, so the zero byte inside the text travels too.
    ZtTransitCargo_pushLString(cargo, "a\0b", 3);
    ZtTransitCargo_pushNumber(cargo, 1);
    // Any number but 0 counts as true; the receiver compares the value with true itself.
    ZtTransitCargo_pushBoolean(cargo, 7);
    ZtTransitCargo_pushString(cargo, "nested");
    // A table of no pairs is complete at once, so the next push is a key of the outer table again.
    ZtTransitCargo_newTable(cargo, 0);
    ZtTransitCargo_pushString(cargo, "point");
    ZtTransitCargo_pushDirectObject(cargo, &pointClass, &point, 0);
    // Gives the cargo away, so it must not be used or released after this call.
    ZtTransitQueue_enqueueAndReleaseCargo(native, cargo);
    EXPECT_FALSE(ZtTransitQueue_isEmpty(native));
    EXPECT_EQ(receive("local t = queue:dequeue(false)\n"
                      "return tostring(same(t.name, 'a\\0b') and t[1] == true and same(t.nested, {})) .. ' ' .. t.point.x")
                  .message,
        "true 2.5");
    EXPECT_TRUE(ZtTransitQueue_isEmpty(native));

    // A cargo of two values, or of a table short of its pairs, is a program error and is freed.
    for (int pairs : {-1, 1}) {
        // With -1 no table is opened and the cargo has two loose values. With 1 a table announces
        // two pairs but gets a single one, key 1 with value 2.
        ZtTransitCargo* bad = ZtTransitQueue_newCargo();
        if (pairs > 0)
            ZtTransitCargo_newTable(bad, 2);
        ZtTransitCargo_pushNumber(bad, 1);
        ZtTransitCargo_pushNumber(bad, 2);
        try {
            ZtTransitQueue_enqueueAndReleaseCargo(native, bad);
            ADD_FAILURE() << "no program error";
        } catch (const ZtLuaException& error) {
            EXPECT_TRUE(startsWith(error.message(), "Assertion failed: the cargo")) << error.message();
        }
    }
    // Neither faulty cargo reached the queue, although the calls were made on it.
    EXPECT_TRUE(ZtTransitQueue_isEmpty(native));
    ZtTransitQueue_release(native);
}

TEST_F(Transit, ValuesThatCannotTravelAreRefusedAndNothingIsAppended)
{
    struct Refusal {
        const char* value;
        const char* line;
    };
    // The refused part may lie deep inside an otherwise good value, and the whole value is refused
    // with it. Type 8 is Lua's thread. A cycle is found through a value and also through a key, as
    // in t.a.b[t]. The last case wraps a table 200 times, which makes 201 levels, one more than
    // can travel.
    const Refusal refusals[] = {
        {"setmetatable({}, {})", "Tables with metatables are not supported for transit copying\n"},
        {"{1, {2, {io.stdout}}}", "Userdata not a direct object\n"},
        {"{coroutine.create(function() end)}", "Transit of type 8 unimplemented\n"},
        {"(function() local t = {} t.self = t return t end)()",
            "Tables with cycles are not supported for transit copying\n"},
        {"(function() local t = {a = {b = {}}} t.a.b[t] = 1 return t end)()",
            "Tables with cycles are not supported for transit copying\n"},
        {"(function() local t = {} for i = 1, 200 do t = {t} end return t end)()",
            "Tables nested too deeply for transit copying\n"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.value);
        CapturedLog stderrText;
        // Lua sees one general message for every refusal; the particular reason goes to the
        // captured log, checked next.
        EXPECT_EQ(send(std::string("queue:enqueue(") + refusal.value + ")").message,
            "Value could not be packed for transit.");
        EXPECT_EQ(stderrText.text(), refusal.line);
        // No results at all, so not even a part of the refused value was appended.
        EXPECT_EQ(receive("return select('#', queue:dequeue(false))").message, "0");
    }
    // a sub-table shared on every level is packed once per path: 2^21 tables are too many
    const Outcome shared = send("local t = {1} for i = 1, 20 do t = {t, t} end queue:enqueue(t)");
    EXPECT_EQ(shared.status, LUA_ERRRUN);
    EXPECT_EQ(shared.message, "t:1: Value too large for transit: more than 64 MiB of cargo or 4194304 values.");
    EXPECT_EQ(receive("return select('#', queue:dequeue(false))").message, "0");
    // Ten doublings unfold into 2047 tables, which is well within the limit.
    EXPECT_EQ(send("local t = {1} for i = 1, 10 do t = {t, t} end queue:enqueue(t)").status, 0);
    // Ten subscripts choose one of the 1024 paths and the eleventh reads the 1 in the innermost
    // table.
    EXPECT_EQ(receive("local t = queue:dequeue(false) return t[2][1][2][2][1][1][2][1][2][2][1]").message, "1");
    // 200 levels travel; a refused value copied between states is a program error.
    EXPECT_EQ(send("local t = {} for i = 1, 199 do t = {t} end queue:enqueue(t)").status, 0);
    // Walks down through t[1] until it finds nil. The innermost table counts too, so 199 wrappings
    // give 200.
    EXPECT_EQ(receive("local t, depth = queue:dequeue(false), 0 while t do depth, t = depth + 1, t[1] end return depth")
                  .message,
        "200");
    CapturedLog stderrText;
    try {
        runChunk(sender, "cyclic = {} cyclic[1] = cyclic");
        lua_getglobal(sender, "cyclic");
        // Called outside any protected call, so the refusal comes out as an exception that C++ can
        // catch, unlike the Lua errors above.
        ZtTransitQueue_copyFromLuaStateToLuaState(sender, -1, receiver, 0);
        ADD_FAILURE() << "no program error";
    } catch (const ZtLuaException& error) {
        EXPECT_TRUE(startsWith(error.message(), "Assertion failed: packed at kernel/source/transit/")) << error.message();
    }
    // The failed copy skipped the normal clean-up, and "cyclic" at least was pushed by hand, so
    // the stack is emptied here.
    lua_settop(sender, 0);
    stderrText.text();
}

TEST_F(Transit, WaitsEndWhenAValueComesOrTheirTimeRunsOut)
{
    struct Wait {
        const char* call;
        // Least time the call must take. The upper limit is this plus 5 seconds, generous so that
        // a slow machine does not fail the test.
        double atLeast;  // seconds
    };
    // Not waiting and a negative time both return at once. Half a millisecond is raised to a whole
    // one, so at least 0.001 must pass for 0.0005.
    for (const Wait& wait : {Wait{"queue:dequeue(false)", 0}, Wait{"queue:dequeue(true, 0.5)", 0.5},
             Wait{"queue:dequeue(true, 0.0005)", 0.001}, Wait{"queue:dequeue(true, -1)", 0}}) {
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(receive(std::string("return select('#', ") + wait.call + ")").message, "0") << wait.call;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_GE(seconds, wait.atLeast) << wait.call;
        EXPECT_LT(seconds, wait.atLeast + 5) << wait.call;
    }
    // A value sent from another thread ends a wait without limit.
    ZtTransitQueue* native = retainQueue();
    // This thread uses the native handle and a cargo only. It must not touch the receiver's Lua
    // state, which is busy in the waiting call on the main thread.
    std::thread later([native] {
        // Gives the receiver time to start waiting. If it is slower than that, it finds the value
        // already there and the result is the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ZtTransitCargo* cargo = ZtTransitQueue_newCargo();
        ZtTransitCargo_pushString(cargo, "late");
        ZtTransitQueue_enqueueAndReleaseCargo(native, cargo);
    });
    EXPECT_EQ(receive("return queue:dequeue()").message, "late");
    // The thread uses the handle, so it has to end before the handle is released.
    later.join();
    ZtTransitQueue_release(native);
}

TEST_F(Transit, StringsAreTakenWithoutAState)
{
    ZtTransitQueue* native = retainQueue();
    // An empty queue gives null here rather than an error.
    EXPECT_EQ(ZtTransitQueue_dequeueCopyOfString(native, 0, 0), nullptr);
    send("queue:enqueue('text\\0more') queue:enqueue(1)");
    ZtTransitString* text = ZtTransitQueue_dequeueCopyOfString(native, 1, 0);
    size_t length = 0;
    // Built with an explicit length on both sides; without it each string would stop at the zero
    // byte and "more" would go unchecked. The 9 is 4 + 1 + 4.
    EXPECT_EQ(std::string(ZtTransitQueue_stringToCString(text, &length), 9), std::string("text\0more", 9));
    EXPECT_EQ(length, 9u);
    ZtTransitQueue_releaseString(text);
    try {
        // The next value is a number, and type 4 is Lua's string, so the call is refused. The
        // value stays in the queue, as the receiver's dequeue below shows.
        ZtTransitQueue_dequeueCopyOfString(native, 1, 0);
        ADD_FAILURE() << "no program error";
    } catch (const ZtLuaException& error) {
        EXPECT_TRUE(startsWith(error.message(), "Assertion failed: t == 4 at ")) << error.message();
    }
    EXPECT_EQ(receive("return queue:dequeue(false)").message, "1");
    ZtTransitQueue_release(native);
}

// Registered once for the process: functions travel as the text "function".
TEST_F(Transit, ExtensionsPackTheTypesTheyAccept)
{
    CapturedLog stderrText;
    // Must come before the registration: type 6 is Lua's function, which cannot travel without an
    // extension. Since the extension stays registered, no later test in this process may expect
    // this refusal.
    EXPECT_EQ(send("queue:enqueue(print)").message, "Value could not be packed for transit.");
    EXPECT_EQ(stderrText.text(), "Transit of type 6 unimplemented\n");
    // Static because the registration outlasts this test, and the object and its functions have to
    // remain valid with it.
    static const ZtTransitExtension functions = {
        [](int type) { return int(type == LUA_TFUNCTION); },
        [](int, void* destination, lua_State*, int) {
            // A null destination only asks for the size. The same 9 is returned either way: eight
            // letters and the terminating zero, which the unpacking function relies on to find the
            // end of the text.
            if (destination)
                std::memcpy(destination, "function", 9);
            return size_t(9);
        },
        [](int, const void* packed, lua_State* L) { lua_pushstring(L, static_cast<const char*>(packed)); },
        [](int, const void*) { return size_t(9); },
    };
    registerTransitExtension(&functions);
    // The function sits inside a table, so extensions are consulted for nested values too, and the
    // plain 1 beside it travels as usual.
    EXPECT_EQ(send("queue:enqueue({print, 1})").status, 0);
    EXPECT_EQ(receive("local t = queue:dequeue(false) return t[1] .. t[2]").message, "function1");
}

// The last handle on a queue that still holds values reports each of them.
TEST(TransitOrphans, TheLastReleaseReportsWhatIsLeft)
{
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    runNative(L, [](lua_State* state) {
        KrKernelTable_L(state);
        lua_setglobal(state, "kernel");
        // A fixed number in place of a real address, so that the report's text is known in
        // advance. It is never followed as a pointer.
        lua_pushlightuserdata(state, reinterpret_cast<void*>(uintptr_t(0x123456789a)));
        lua_setglobal(state, "pointer");
        return std::string();
    });
    // The nil is enqueued separately because ipairs would stop at it. The final dequeue takes the
    // oldest value, true, which is why the report starts with 1.5.
    ASSERT_EQ(runChunk(L, "q = kernel.newTransitQueue()\n"
                          "for _, v in ipairs({true, 1.5, 'it\\'s', pointer, {k = {false}}, kernel.newTransitQueue()}) do\n"
                          "  q:enqueue(v)\n"
                          "end\n"
                          "q:enqueue(nil) q:enqueue({}) q:dequeue(false)")
                  .status,
        0);
    // Closing the state does not yet destroy q, which belongs to the universe. The capture can
    // therefore start after this line and still get the whole report.
    ZtLuaState_close(L);
    CapturedLog stderrText;
    // Closing the universe destroys the last handle, and with it the queue.
    universe.reset();
    // Oldest value first. Numbers show six decimals, and nested tables are indented by four blanks
    // a level. The queue inside the queue is empty, so it is named as an object and gives no
    // report of its own.
    EXPECT_EQ(stderrText.text(), "Objects orphaned in transit queue\n"
                                 "1.500000\n"
                                 "\"it's\"\n"
                                 "LightUserData( 0x123456789a\n"
                                 "{\n"
                                 "    [ \"k\" ] = {\n"
                                 "        [ 1.000000 ] = false,\n"
                                 "    },\n"
                                 "}\n"
                                 "DirectObject( TransitQueue )\n"
                                 "nil\n"
                                 "{\n"
                                 "}\n");
}
