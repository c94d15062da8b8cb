// Reading text in grabs of the program's windows: the contrast of colours and of the darkest or lightest ink over
// the fill of a rectangle.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <map>

namespace app::testing {

// The relative luminance of an sRGB colour, from 0 (black) to 1 (white).
inline double luminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The contrast ratio of two colours, from 1 (alike) to 21 (black and white).
inline double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a rectangle of a picture shows: its fill (the most frequent colour) and the ink that stands out most from it.
struct TextOnFill {
    QColor fill;
    QColor ink;
    double ratio = 1;  // the ink's contrast with the fill
};

inline TextOnFill textOnFill(const QImage& picture, const QRect& rect)
{
    const QRect inside = rect.intersected(picture.rect());
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    TextOnFill seen;
    if (counts.empty())
        return seen;
    seen.fill = QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                           return a.second < b.second;
                       })->first);
    seen.ink = seen.fill;
    for (const auto& [pixel, count] : counts) {
        const double ratio = contrast(QColor(pixel), seen.fill);
        if (ratio > seen.ratio)
            seen = {seen.fill, QColor(pixel), ratio};
    }
    return seen;
}

}
