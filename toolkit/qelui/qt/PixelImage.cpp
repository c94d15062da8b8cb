// Images over borrowed pixel rows: a Qt image that keeps a share of the rows' owner until its last copy goes.
#include "toolkit/qelui/vellam/PixelImage.h"

#include "toolkit/qelui/qt/QtDrawing.h"

#include <QImage>

namespace qelui::vellam {

namespace {

using Owner = std::shared_ptr<const void>;

void releaseOwner(void* owner)
{
    delete static_cast<Owner*>(owner);
}

}

ImageP NewImageOverPixels(const std::uint8_t* rows, std::int32_t width, std::int32_t height, std::int64_t bytesPerRow,
                          std::shared_ptr<const void> owner)
{
    if (!rows || width <= 0 || height <= 0)
        return nullptr;
    auto* share = new Owner(std::move(owner));
    const QImage image(rows, width, height, qsizetype(bytesPerRow), QImage::Format_ARGB32, releaseOwner, share);
    // An image that could not be made never calls its cleanup; one that was releases the share with its last copy.
    if (image.isNull()) {
        delete share;
        return nullptr;
    }
    return new qt::QtImage(image);
}

}
