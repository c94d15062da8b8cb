// Friendly names of script functions: the first lookup of each name, translated by the script
// FeedHandler, beside the same number of lookups the native cache answers.
#include "telemetry/database/StringPool.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"

#include "kernel/Tessivar.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The script side a translation needs: the application stand-in, the run manager and FeedHandler.
const char* const setUp = R"(
  package.path = ")" PROFILER_SCRIPTS R"(/?.lua;)" PROFILER_SCRIPTS R"(/tests/standins/?.lua"
  General = {}
  require "ApplicationStandIn"
  PeliscaApp.runManager = require("managers.RunManager"):new()
  FeedHandler = require "managers.FeedHandler")";

// Large enough to average out single lookups; each name is interned before any timing begins.
constexpr int nameCount = 20000;

// Microseconds per lookup of every name.
double lookUpAll(telemetry::TelemetryDataBase& database, const std::vector<uint32_t>& ids,
                 telemetry::FriendlyNameTranslatorImpl& translator)
{
    const auto start = std::chrono::steady_clock::now();
    uint32_t found = 0;
    // An id of 0 counts as not found. The count uses every result, and a shortfall is printed
    // after the clock has stopped, so the message does not disturb the figure.
    for (const uint32_t id : ids)
        found += database.getFriendlyNameId(id, true, &translator) != 0;
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    if (found != ids.size())
        std::printf("  only %u of %zu names were found\n", found, ids.size());
    // The ids must not be empty, since their number is the divisor.
    return elapsed.count() / double(ids.size());
}

}

// Starts the kernel and the scripts, interns the names, then looks all of them up twice with one
// translator. The first pass goes through the scripts and the second finds what the first left in
// the database.
int main()
{
    KrInit();
    ZtLuaUniverse* universe = ZtLuaUniverse_open(nullptr, "Main Universe");
    lua_State* L = universe ? ZtLuaState_open(universe) : nullptr;
    // A failed chunk leaves its message on top of the Lua stack, which is what gets printed;
    // without a state there is no stack to read.
    if (!L || luaL_dostring(L, setUp) != 0) {
        std::printf("the scripts did not start: %s\n", L ? lua_tostring(L, -1) : "no kernel");
        return 1;
    }
    telemetry::TelemetryDataBase database(0);
    std::vector<uint32_t> ids;
    // The method number makes each name distinct, so no lookup in the first pass can be answered
    // by an earlier one. For i = 437 the name is com.bench.p37::Class37/method437.
    for (int i = 0; i < nameCount; ++i)
        ids.push_back(telemetry::internString(database.strings, "com.bench.p" + std::to_string(i % 50) + "::Class" +
                                                                    std::to_string(i % 400) + "/method" +
                                                                    std::to_string(i)));
    {
        // The block ends the translator's life before the Lua state it was given is closed. The
        // two passes must keep this order and share the ids, or the second would not measure the
        // cache.
        telemetry::FriendlyNameTranslatorImpl translator(L);
        const double translated = lookUpAll(database, ids, translator);
        const double cached = lookUpAll(database, ids, translator);
        std::printf("%d script function names: %.2f us per name through FeedHandler, %.3f us per native cache "
                    "lookup (x%.0f)\n",
                    nameCount, translated, cached, translated / cached);
    }
    // The state goes before the universe it was opened in.
    ZtLuaState_close(L);
    ZtLuaUniverse_close(universe);
}
