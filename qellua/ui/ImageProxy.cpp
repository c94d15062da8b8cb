// The image proxy check.
#include "qellua/ui/ImageProxy.h"

namespace qellua::vellam {

qelui::vellam::ImageP* CheckImageProxy(lua_State* L, int index)
{
    return static_cast<qelui::vellam::ImageP*>(luaL_checkudata(L, index, "qellua.qelImageInterface"));
}

}
