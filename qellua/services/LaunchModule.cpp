// The script module "qellua.OSLaunchUtils": addresses opened in the user's default browser.
#include "qellua/services/ModuleTables.h"

#include "qellua/ui/TextArguments.h"

#include "toolkit/qelui/utility/LaunchURL.h"

namespace qellua::services {

namespace {

// The toolkit hands on only absolute http, https and mailto addresses; whether it did is not reported.
void OpenURL(const std::u16string& url) { qelui::utility::OpenURLInDefaultBrowser(url); }

int OpenURLInDefaultBrowser(lua_State* L)
{
    OpenURL(ui::CheckText(L, 1));
    return 0;
}

const luaL_Reg functions[] = {{"OpenURLInDefaultBrowser", OpenURLInDefaultBrowser}, {nullptr, nullptr}};

}

}

extern "C" int luaopen_qellua_OSLaunchUtils(lua_State* L)
{
    using namespace qellua::services;
    return OpenLibrary(L, "qellua.OSLaunchUtils", kNoFunctions, "OSLaunchUtils", functions);
}
