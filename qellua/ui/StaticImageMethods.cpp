// The methods of static images: the picture's name and its alpha.
#include "qellua/ui/MethodTables.h"
#include "qellua/ui/TextArguments.h"

#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_StaticImage.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_StaticImage;

// Picture names are bytes, passed as they stand.
int SetImageName(lua_State* L)
{
    return ControlMethod<UI_StaticImage>(L, [L](UI_StaticImage& image) {
        image.SetImageName(CheckBytes(L, 2));
        return 0;
    });
}

}

const luaL_Reg staticImageMethods[] = {
    {"SetImageName", SetImageName},
    {"GetAlpha", GetValueMethod<UI_StaticImage, &UI_StaticImage::GetAlpha>},
    {"SetAlpha", SetValueMethod<UI_StaticImage, &UI_StaticImage::SetAlpha>},
    {nullptr, nullptr},
};

}
