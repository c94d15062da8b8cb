// The debug hook, the nubs and the step rules.
#include "kernel/source/debugger/Stepping.h"

#include "kernel/source/debugger/DebuggerObject.h"
#include "kernel/source/debugger/DebuggerSwitches.h"
#include "kernel/source/debugger/Halting.h"
#include "kernel/source/dev_utils/KrLuaCoverage.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/ZtLuaWeakTables.h"

#include <string>

namespace kernel::debugger {

namespace {

// Decides at hook events whether a debugged state must halt. armStep records the start of a step
// in the state's nub and installs a hook that fires on every instruction; debugHook then compares
// the current depth and line with the nub through shouldStop and calls haltState on a match.
// Without a step, the sparser hook of installPeriodicHook still lets debugHook pick up queued
// breakpoints and halt-all.
constexpr int pollInterval = 10000;

const ZtNamedInteger intentionEntries[] = {
    {"Run", run}, {"StepIn", stepIn}, {"StepOut", stepOut}, {"StepOver", stepOver}, {"StepTo", stepTo}, {nullptr, 0}};

// A state's step reference: the depth and line it was armed at, the target line of StepTo.
struct DebugNub {
    lua_State* luaState;
    // Holds the depth to compare with, which is one more than the armed depth for StepIn and one
    // less for StepOut.
    int32_t depth;
    int32_t line;
    int32_t target;
    int32_t mode;
};
static_assert(sizeof(DebugNub) == 24, "a nub is 24 bytes");

const char nubsKey = 0;  // the registry's weak table of nubs, keyed by their thread

// The state's nub, made when asked for; null when there is none.
DebugNub* nubOf(lua_State* L, bool make)
{
    lua_checkstack(L, 4);
    ZtLua_pushCachedWeakKeyedTable(L, nullptr, &nubsKey);
    lua_pushthread(L);
    lua_rawget(L, -2);
    auto* nub = static_cast<DebugNub*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!nub && make) {
        // The table entry keeps this block alive after the pops, so the pointer is good for as
        // long as the thread lives. The nub's raw luaState is invisible to the collector and does
        // not hold the weak key.
        nub = static_cast<DebugNub*>(lua_newuserdata(L, sizeof(DebugNub)));
        *nub = {L, 0, -1, -1, run};
        lua_pushthread(L);
        lua_insert(L, -2);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    if (nub)
        ZT_REQUIRE_AS(nub->luaState == L, "nub->luaState == key");
    return nub;
}

// The number of levels on the state's stack.
int stackDepth(lua_State* L)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar))
        return 0;
    // Doubles the level until one is missing, then bisects. With six levels (0 to 5), 1, 2 and 4
    // are present and 8 is missing; 6 is missing, 5 is present, and the result is 6.
    int present = 0, missing = 1;
    while (lua_getstack(L, missing, &ar)) {
        present = missing;
        missing *= 2;
    }
    while (missing - present > 1) {
        const int middle = present + (missing - present) / 2;
        (lua_getstack(L, middle, &ar) ? present : missing) = middle;
    }
    return missing;
}

int currentLine(lua_State* L)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "l", &ar))
        return -1;
    return ar.currentline;
}

bool shouldStop(const DebugNub& nub, int depth, int line)
{
    switch (nub.mode) {
    case stepIn:
        return depth == nub.depth || line != nub.line;
    case stepOut:
        return depth <= nub.depth;
    case stepOver:
        return depth < nub.depth || (depth == nub.depth && line != nub.line);
    case stepTo:
        return depth < nub.depth || (depth == nub.depth && line >= nub.target);
    default:
        return false;
    }
}

std::string stepReason(int event)
{
    static const char* const names[] = {"HOOKCALL", "HOOKRET", "HOOKLINE", "HOOKCOUNT", "LUA_HOOKTAILRET"};
    const char* name = event >= 0 && event < 5 ? names[event] : "?";
    return std::string("Stopped after stepping, event: ") + name;
}

void debugHook(lua_State* L, lua_Debug* ar)
{
    // Comes before the early returns because this hook stands in for coverage's own, and events of
    // states that never step must count too.
    countCoverage(L, ar);
    DebuggedUniverse* attachment = attachmentOf(L);
    if (!attachment)
        return;
    if (attachment->breakpointQueue && !ZtTransitQueue_isEmpty(attachment->breakpointQueue))
        applyQueuedBreakpoints(L);
    // Line events are requested only by line coverage; steps are judged on call, return and count
    // events.
    if (ar->event == LUA_HOOKLINE)
        return;
    const bool haltAll = haltAllThreadsOn();
    const DebugNub* nub = nubOf(L, false);
    if (!haltAll && (!nub || nub->mode == run))
        return;
    // haltAll is tested first because the nub may be null when it is set.
    if (haltAll || shouldStop(*nub, stackDepth(L), currentLine(L)))
        haltState(L, stepReason(ar->event).c_str());
}

void setHook(lua_State* L, int mask, int count)
{
    mergeCoverageHook(mask, count);
    lua_sethook(L, debugHook, mask, count);
}

}

const ZtNamedIntegers stepIntentionNames = {"Step Intention", intentionEntries};

// Line coverage alone would deliver line events only, so the count poll is always there.
void installPeriodicHook(lua_State* L)
{
    int mask = 0, count = 0;
    mergeCoverageHook(mask, count);
    // Instruction coverage already brings a count of 1, which must stay; otherwise the poll
    // interval applies.
    if (!(mask & LUA_MASKCOUNT)) {
        mask |= LUA_MASKCOUNT;
        count = pollInterval;
    }
    lua_sethook(L, debugHook, mask, count);
}

void armStep(lua_State* L, int32_t intention, int32_t target)
{
    const DebuggedUniverse* attachment = attachmentOf(L);
    if (!attachment || L == attachment->loop)
        return;
    if (intention < run || intention > stepTo)
        intention = run;
    DebugNub* nub = nubOf(L, intention != run);
    if (intention == run || !nub) {
        if (nub)
            *nub = {L, 0, -1, -1, run};
        // Left set, halt-all would stop the state again at the next poll.
        clearHaltAllThreads();
        installPeriodicHook(L);
        return;
    }
    const int depth = stackDepth(L);
    const int line = currentLine(L);
    switch (intention) {
    case stepIn:
        *nub = {L, depth + 1, line, -1, stepIn};
        setHook(L, LUA_MASKCALL | LUA_MASKCOUNT, 1);
        return;
    // From depth 1 the reference is 0, which no running function reaches, so the state runs on.
    case stepOut:
        *nub = {L, depth - 1, line, -1, stepOut};
        break;
    case stepOver:
        *nub = {L, depth, line, -1, stepOver};
        break;
    default:
        *nub = {L, depth, line, target, stepTo};
        break;
    }
    setHook(L, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

}
