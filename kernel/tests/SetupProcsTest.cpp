// Setup procedures: their order, names, kinds, the stack they see, and what a failing one does.
#include "kernel/tests/support/KernelTesting.h"
#include "kernel/tests/support/SetupProcsUnderTest.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace kernel::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// What a recording procedure saw; procedures record and fail only while a test asks them to.
struct Seen {
    std::string name;
    // Stack height at entry; 1 means that the procedure sees its argument and nothing left by
    // earlier procedures.
    int top;
    bool argumentIsUniverse;
    bool onMainState;
    // Judged by whether the global print is a function.
    bool librariesOpen;
};

// Null when no test is recording. The procedures stay registered for the whole process and run for
// other tests' universes too, so they must do nothing then.
std::vector<Seen>* recording = nullptr;
const char* failWith = nullptr;  // "string" or "table"

const char* const longName = "a setup procedure whose name runs well past forty-seven characters";

// A lua_CFunction carries no data of its own, so the name is a template argument and each name
// gives a separate function.
template <const char* name>
int recordingProc(lua_State* L)
{
    if (recording) {
        lua_getglobal(L, "print");
        const bool librariesOpen = lua_isfunction(L, -1);
        // Popped before the height is taken, or top would count the looked-up print as well.
        lua_pop(L, 1);
        recording->push_back({name, lua_gettop(L),
            lua_islightuserdata(L, 1) && lua_touserdata(L, 1) == ZtLuaState_getUniverse(L),
            lua_getmainstate(L) == L, librariesOpen});
    }
    return 0;
}

int failingProc(lua_State* L)
{
    if (!failWith)
        return 0;
    if (std::string(failWith) == "string")
        return luaL_error(L, "refused");
    // An error value that is not a string, to see how the panic line describes it.
    lua_newtable(L);
    return lua_error(L);
}

// Arrays at namespace scope, because a pointer template argument needs an object with static
// storage; a string literal is not allowed there.
constexpr char tieFirst[] = "tie registered first";
constexpr char lower[] = "lower priority";
constexpr char tieSecond[] = "tie registered second";
constexpr char stateProc[] = "state proc";
constexpr char otherKind[] = "kind two";

// Directs the procedures' reports into its own list for as long as it lives. The newest instance
// takes over from an earlier one, and the end of either stops recording.
class Recording {
public:
    Recording() { recording = &seen; }
    ~Recording() { recording = nullptr; }
    std::vector<Seen> seen;
};

std::vector<std::string> names(const std::vector<Seen>& seen)
{
    std::vector<std::string> result;
    for (const Seen& entry : seen)
        result.push_back(entry.name);
    return result;
}

}

namespace kernel::testing {

// Has to run before the first universe opens, since registration afterwards is a program error;
// the test environment therefore calls it ahead of KrInit.
void registerSetupProcsUnderTest()
{
    ZtLuaState_addSetupProc(-900, tieFirst, recordingProc<tieFirst>, 0);
    // Registered second but with the lowest number, so it must run first. The two at -900 must
    // keep their order of registration.
    ZtLuaState_addSetupProc(-950, lower, recordingProc<lower>, 0);
    ZtLuaState_addSetupProc(-900, tieSecond, recordingProc<tieSecond>, 0);
    ZtLuaState_addSetupProc(-800, longName, failingProc, 0);
    // The last argument is the kind: 0 runs when a universe opens and 1 when a state opens. The
    // procedure of kind 2 below must appear in neither list.
    ZtLuaState_addSetupProc(-700, stateProc, recordingProc<stateProc>, 1);
    ZtLuaState_addSetupProc(-600, otherKind, recordingProc<otherKind>, 2);
}

}

TEST(SetupProcs, RunByPriorityAndKindOnAnEmptyStack)
{
    Recording opening;
    UniversePtr universe = openUniverse();
    EXPECT_THAT(names(opening.seen), ElementsAre(lower, tieFirst, tieSecond));

    // Takes over the recording, so the first list stays as it was and this one holds just what
    // opening a state causes.
    Recording stateOpening;
    lua_State* L = ZtLuaState_open(universe.get());
    EXPECT_THAT(names(stateOpening.seen), ElementsAre(stateProc));

    for (const Seen& seen : opening.seen) {
        EXPECT_EQ(seen.top, 1) << seen.name;
        EXPECT_TRUE(seen.argumentIsUniverse) << seen.name;
        EXPECT_TRUE(seen.onMainState) << seen.name;
        EXPECT_TRUE(seen.librariesOpen) << seen.name;  // the kernel's list runs first
    }
    EXPECT_EQ(stateOpening.seen.at(0).top, 1);
    // The state procedure also gets the universe as its argument, but it runs on the new state
    // rather than on the main one.
    EXPECT_TRUE(stateOpening.seen.at(0).argumentIsUniverse);
    EXPECT_FALSE(stateOpening.seen.at(0).onMainState);
    ZtLuaState_close(L);
}

TEST(SetupProcs, AFailureGivesNoUniverseAndLogsTheSetupAndPanicLines)
{
    // The kernel keeps 47 characters of a procedure's name, so the expected messages use the same
    // cut.
    const std::string kept(longName, 47);
    struct Case {
        const char* failWith;
        std::string panicText;
    };
    const Case cases[] = {
        {"string", "Lua state setup proc \"" + kept + "\" failed: refused"},
        {"table", "Lua state setup proc \"" + kept + "\" failed: table: 0x"},
    };
    for (const Case& c : cases) {
        // The outcome has to be the same with and without a throwing hook: a null universe and the
        // same log lines.
        for (ThrowHook mode : {ThrowHook::none, ThrowHook::throwing}) {
            SCOPED_TRACE(std::string(c.failWith) + ", throw hook " + hookName(mode));
            HookScope hooks(mode);
            // Set just around the opening and cleared before the checks, because failingProc would
            // otherwise make every later universe in the process fail.
            failWith = c.failWith;
            CapturedLog log;
            ZtLuaUniverse* universe = ZtLuaUniverse_open(nullptr, "Failing");
            const std::string text = log.text();
            failWith = nullptr;
            EXPECT_EQ(universe, nullptr);
            EXPECT_THAT(text, HasSubstr("L: Lua state setup proc " + kept + " failed\r\n"));
            // The dump prints the top first, so an entry numbered 1 right after the heading means
            // that the error value is alone on the stack.
            EXPECT_THAT(text, HasSubstr("L: Contents of stack after failure\n1) "));
            // Compared without the closing bracket, because the address after "table: 0x" differs
            // from run to run.
            EXPECT_THAT(text, HasSubstr("L: PANIC: unprotected error in call to Lua API (" + c.panicText));
        }
    }
}

TEST(SetupProcs, RegistrationMisuseIsAProgramError)
{
    // A universe is open for all four cases, so the null name and null procedure cases also show
    // that arguments are checked before the check for opened universes.
    UniversePtr universe = openUniverse();
    struct Case {
        const char* what;
        void (*call)();
        const char* text;
    };
    const Case cases[] = {
        {"null name", [] { ZtLuaState_addSetupProc(0, nullptr, recordingProc<lower>, 0); }, "Assertion failed: name at "},
        {"null procedure", [] { ZtLuaState_addSetupProc(0, "x", nullptr, 0); }, "Assertion failed: setupProc at "},
        {"after a universe opened", [] { ZtLuaState_addSetupProc(0, "x", recordingProc<lower>, 0); },
            "Assertion failed: !sCreatedAnyUniverses at kernel/source/lua_native_interface/ZtSetupProcs:"},
        {"second KrInit", [] { KrInit(); }, "Assertion failed: !sCreatedAnyUniverses at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No protected call surrounds these, so the program error arrives as a C++ exception.
        try {
            c.call();
            ADD_FAILURE() << "no program error";
        } catch (const ZtLuaException& error) {
            EXPECT_EQ(error.status(), LUA_ERRRUN);
            // Just the start is compared, since the text goes on with a source position.
            EXPECT_TRUE(startsWith(error.message(), c.text)) << error.message();
        }
    }
}
