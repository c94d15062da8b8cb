// The Harness table of the program's test runs.
#include "app/testing/Harness.h"

#include "app/testing/ProbeFunctions.h"

#include "qellua/testing/CoverageReport.h"
#include "qellua/testing/DriverFunctions.h"
#include "qellua/testing/ExitAtOnce.h"

#include "kernel/Tessivar.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pelisca::testing {

namespace {

// tavrelLoadCoverage(): the lines run so far, "SOURCE\tLINE\tCOUNT" each, to $PELISCA_COVERAGE, else to
// "lua-coverage.tsv" in the working folder; false with the reason when it cannot be written.
int LoadCoverage(lua_State* L)
{
    const char* variable = std::getenv("PELISCA_COVERAGE");
    const char* path = variable && *variable ? variable : "lua-coverage.tsv";
    std::string error;
    if (qellua::testing::writeCoverageReport(L, path, error)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    std::fprintf(stderr, "pelisca: %s\n", error.c_str());
    lua_pushboolean(L, 0);
    lua_pushlstring(L, error.data(), error.size());
    return 2;
}

}

Harness::Harness(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_newtable(L);
    qellua::testing::AddDriverFunctions(L, -1, windows_);
    AddProbeFunctions(L, -1);
    lua_setglobal(L, "Harness");
    lua_register(L, "tavrelLoadCoverage", LoadCoverage);
    qellua::testing::ReplaceOsExit(L);
    lua_settop(L, top);
}

Harness::~Harness() { windows_.CloseAll(); }

}
