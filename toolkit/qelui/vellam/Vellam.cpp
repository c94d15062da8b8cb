// Drawing contexts, the surface's convenience operations and text truncation.
#include "toolkit/qelui/vellam/Vellam.h"

namespace qelui::vellam {

// Builds the surface's convenience calls on its virtual ones and shortens text by measuring it
// with the font. TruncateString finds the longest cut that fits through a binary search,
// longestFitting. The redraw delay is one value for the whole process that is only stored and
// returned.
Vellam::~Vellam() = default;

SupplierInterface::~SupplierInterface() = default;

void SurfaceInterface::DrawImage(const ImageInterface& image, const PointF& topLeft, float opacity)
{
    // One unit per pixel, so the image is unscaled before the surface's own transform.
    const RectF destination(topLeft.x, topLeft.y, static_cast<float>(image.GetWidth()),
                            static_cast<float>(image.GetHeight()));
    DrawImage(GetSupplier(), image, destination, nullptr, opacity);
}

void SurfaceInterface::Translate(float dx, float dy)
{
    MatrixF32 shift;
    // With row vectors the offsets sit in the third row; the rest stays the identity.
    shift.m[6] = dx;
    shift.m[7] = dy;
    Transform(shift);
}

namespace {

uint32_t redrawDebugDelay = 0;

// The longest count of units for which fits(count) holds, fits being monotonic; 0 when none.
template <typename Fits>
size_t longestFitting(size_t most, Fits fits)
{
    size_t low = 0;
    size_t high = most;
    while (low < high) {
        // Rounds up so that middle is above low: with low 3 and high 4 it tests 4, whereas
        // rounding down would test 3 forever.
        const size_t middle = (low + high + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

}

void SetRedrawDebugDelay(uint32_t milliseconds) { redrawDebugDelay = milliseconds; }

uint32_t GetRedrawDebugDelay() { return redrawDebugDelay; }

std::u16string TruncateString(const FontInterface& font, const std::u16string& text, TextTruncation truncation,
                              float width)
{
    if (truncation == kTextTruncation_None || font.MeasureString(text) <= width)
        return text;
    const std::u16string ellipsis = truncation == kTextTruncation_End ? u"" : u"\u2026";
    if (truncation == kTextTruncation_PathEllipsis) {
        const size_t kept = longestFitting(text.size(), [&](size_t count) {
            // The head gets the odd unit: 5 kept of "abcdefgh" gives "abc", the ellipsis and "gh".
            const size_t head = (count + 1) / 2;
            return font.MeasureString(text.substr(0, head) + ellipsis + text.substr(text.size() - (count - head))) <= width;
        });
        const size_t head = (kept + 1) / 2;
        return text.substr(0, head) + ellipsis + text.substr(text.size() - (kept - head));
    }
    const size_t kept = longestFitting(text.size(), [&](size_t count) {
        return font.MeasureString(text.substr(0, count) + ellipsis) <= width;
    });
    return text.substr(0, kept) + ellipsis;
}

}
