// Text arguments with the toolkit's default font and size.
#include "qellua/ui/DrawingText.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/controls/UI_ControlView.h"
#include "toolkit/qelui/ui/Theme.h"

namespace qellua::vellam {

// Turns script arguments into the UTF-16 strings and sizes that drawing calls take. ReadFontName
// sends a given name through ToUTF16 and falls back to DefaultFontName, while ReadTextSize falls
// back to the control's default size; both treat nil like a missing argument.
std::u16string ToUTF16(const char* text, size_t length)
{
    return qelcore::utility::UTF8to16(std::string_view(text, length));
}

float ReadTextSize(lua_State* L, int index)
{
    if (lua_isnoneornil(L, index))
        return qelui::controls::UI_ControlView::DefaultTextSize();
    return static_cast<float>(luaL_checknumber(L, index));
}

std::u16string ReadFontName(lua_State* L, int index)
{
    if (lua_isnoneornil(L, index))
        return DefaultFontName();
    size_t length = 0;
    const char* name = luaL_checklstring(L, index, &length);
    return ToUTF16(name, length);
}

std::u16string DefaultFontName()
{
    return qelui::ui::GetFontName(0);
}

}
