// The methods of picture buttons: the base name of their pictures.
#include "qellua/ui/MethodTables.h"
#include "qellua/ui/TextArguments.h"

#include "qellua/ui/MethodFrame.h"

#include "toolkit/qelui/controls/UI_PictureButton.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_PictureButton;

// Picture names are bytes, passed as they stand.
int SetImageBaseName(lua_State* L)
{
    return ControlMethod<UI_PictureButton>(L, [L](UI_PictureButton& button) {
        button.SetImageBaseName(CheckBytes(L, 2));
        return 0;
    });
}

}

const luaL_Reg pictureButtonMethods[] = {
    {"SetImageBaseName", SetImageBaseName},
    {nullptr, nullptr},
};

}
