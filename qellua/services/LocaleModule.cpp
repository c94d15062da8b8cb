// The script module "qellua.qelLocale": the application's user interface language.
#include "qellua/services/ModuleTables.h"

#include "qellua/ui/TextArguments.h"

#include "toolkit/qelcore/config/Locale.h"

namespace qellua::services {

namespace {

// Passes the toolkit's application language to scripts as one text value, asked for again on each
// call, so nothing is cached here.
int ApplicationLanguage(lua_State* L)
{
    ui::PushText(L, qelcore::Locale::ApplicationLangauge());
    return 1;
}

const luaL_Reg functions[] = {{"ApplicationLanguage", ApplicationLanguage}, {nullptr, nullptr}};

}

}

extern "C" int luaopen_qellua_qelLocale(lua_State* L)
{
    using namespace qellua::services;
    // The module has no userdata, so its metatable gets the empty method table.
    return OpenLibrary(L, "qellua.qelLocale", kNoFunctions, "qelLocale", functions);
}
