// Image proxies over borrowed pixel rows.
#include "qellua/ui/PixelImageProxy.h"

#include "qellua/ui/ImageProxy.h"

#include "toolkit/qelui/vellam/PixelImage.h"

namespace qellua::vellam {

// Wraps pixel rows held by someone else in a toolkit image and pushes its proxy; moving `owner`
// hands on this call's share without counting another.
int newProxyOverPixels(lua_State* L, const std::uint8_t* rows, std::int32_t width, std::int32_t height,
                       std::int64_t bytesPerRow, std::shared_ptr<const void> owner)
{
    return newProxyFromImage(L, qelui::vellam::NewImageOverPixels(rows, width, height, bytesPerRow, std::move(owner)));
}

}
