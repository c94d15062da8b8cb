// The display names of function names and value metrics, computed by FeedHandler on the program's script state.
#pragma once

#include "telemetry/queries/IFriendlyNameTranslator.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct lua_State;

namespace telemetry {

// The state the translators work on; set once the script libraries are registered.
void setFriendlyNameScriptState(lua_State* L);
void clearFriendlyNameScriptState();

// Main thread only. While it holds the results of a translation they stay on the state's stack,
// above the stack top it found; the next translation and the destructor restore that top.
class FriendlyNameTranslatorImpl final : public IFriendlyNameTranslator {
public:
    // A translator on the registered state; null when none is registered.
    static std::unique_ptr<FriendlyNameTranslatorImpl> create();
    // Whether create() would make one.
    static bool available();

    explicit FriendlyNameTranslatorImpl(lua_State* L) : L_(L) {}
    ~FriendlyNameTranslatorImpl() override;
    FriendlyNameTranslatorImpl(const FriendlyNameTranslatorImpl&) = delete;
    FriendlyNameTranslatorImpl& operator=(const FriendlyNameTranslatorImpl&) = delete;

    // FeedHandler.functionNameToString(name, isScriptFunction); a script error leaves no results.
    void translate(const char* name, bool isScriptFunction) override;
    std::string qualifiedName() override;
    const char* topLevelPackage() override { return results_[4]; }
    const char* parentPackage() override { return results_[5]; }
    const char* displayName() override { return results_[0]; }
    // FeedHandler.valueMetricToString(node table), interned into the run's pool; 0 on an error or
    // a result that is not a string.
    uint32_t valueMetricName(uint32_t nodeIndex, MetricForest& forest) override;

private:
    void dropResults();

    lua_State* L_;
    bool holdsResults_ = false;
    int base_ = 0;  // the stack top below the held results
    // Display string, package, class, function, top-level package, its parent; null when none.
    std::array<const char*, 6> results_{};
};

}
