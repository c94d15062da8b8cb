// The friendly-name translator: protected calls of FeedHandler's two name functions.
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/NodePushers.h"
#include "telemetry/queries/ScriptCallbacks.h"

#include "kernel/Tessivar.h"

namespace telemetry {

namespace {

// The script state that create() hands to new translators. Each translator keeps its own copy of
// the pointer, so clearing this one stops new translators but leaves existing ones on the state
// they were given.
lua_State* translatorState = nullptr;

// Room for the trampoline, the arguments and the six results.
constexpr int translateStackSlots = 10;

}

void setFriendlyNameScriptState(lua_State* L)
{
    translatorState = L;
}

void clearFriendlyNameScriptState()
{
    translatorState = nullptr;
}

std::unique_ptr<FriendlyNameTranslatorImpl> FriendlyNameTranslatorImpl::create()
{
    if (!translatorState)
        return nullptr;
    return std::make_unique<FriendlyNameTranslatorImpl>(translatorState);
}

bool FriendlyNameTranslatorImpl::available()
{
    return translatorState != nullptr;
}

FriendlyNameTranslatorImpl::~FriendlyNameTranslatorImpl()
{
    dropResults();
}

void FriendlyNameTranslatorImpl::dropResults()
{
    // base_ means something only while results are held. Without the flag, the first call would
    // cut the stack to height 0 and drop its caller's values.
    if (holdsResults_)
        lua_settop(L_, base_);
    holdsResults_ = false;
    // The pointers lead into strings that the stack kept alive; once these are popped the
    // collector may free them.
    results_.fill(nullptr);
}

void FriendlyNameTranslatorImpl::translate(const char* name, bool isScriptFunction)
{
    dropResults();
    base_ = lua_gettop(L_);
    // Nothing has been pushed yet, so returning here leaves the stack as found and the results
    // null.
    if (!lua_checkstack(L_, translateStackSlots))
        return;
    lua_pushstring(L_, name);
    lua_pushboolean(L_, isScriptFunction);
    if (callFeedHandler(L_, "functionNameToString", 2, 6) != 0) {
        lua_settop(L_, base_);
        return;
    }
    holdsResults_ = true;
    // The values stay on the stack because lua_tostring's pointers last only as long as the
    // strings do. base_ + 1 is the first result.
    for (int i = 0; i < 5; ++i)
        results_[i] = lua_tostring(L_, base_ + 1 + i);
    results_[5] = lua_isstring(L_, base_ + 6) ? lua_tostring(L_, base_ + 6) : nullptr;
}

std::string FriendlyNameTranslatorImpl::qualifiedName()
{
    if (!results_[1] && !results_[2] && !results_[3])
        return "??";
    std::string joined;
    for (int i = 1; i <= 3; ++i) {
        // The comma is added even when a part is missing, so each part keeps its position: class
        // "A" and function "f" without a package give ",A,f".
        if (i > 1)
            joined += ',';
        if (results_[i])
            joined += results_[i];
    }
    return joined;
}

uint32_t FriendlyNameTranslatorImpl::valueMetricName(uint32_t nodeIndex, MetricForest& forest)
{
    // A local top, not base_, so that results still held from translate() survive this call.
    const int top = lua_gettop(L_);
    if (!lua_checkstack(L_, translateStackSlots + nodeTableStackSlots))
        return 0;
    pushMetricNode(L_, nodeIndex, forest, false);
    uint32_t name = 0;
    if (callFeedHandler(L_, "valueMetricToString", 1, 1) == 0 && lua_type(L_, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L_, -1, &length);
        // Interned before the stack is cut back, while the text is still alive. The explicit
        // length keeps zero bytes inside it.
        name = internString(forest.database->strings, std::string_view(text, length));
    }
    lua_settop(L_, top);
    return name;
}

}
