// Points and rectangles (left, top, width, height) of any number type.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qelcore::geom {

template <typename T>
struct PointT {
    T x = 0;
    T y = 0;

    PointT() = default;
    PointT(T xValue, T yValue) : x(xValue), y(yValue) {}
    bool operator==(const PointT& other) const { return x == other.x && y == other.y; }
    bool operator!=(const PointT& other) const { return !(*this == other); }
    PointT operator+(const PointT& other) const { return {x + other.x, y + other.y}; }
    PointT operator-(const PointT& other) const { return {x - other.x, y - other.y}; }
};

template <typename T>
struct RectT {
    T left = 0;
    T top = 0;
    T width = 0;
    T height = 0;

    RectT() = default;
    RectT(T l, T t, T w, T h) : left(l), top(t), width(w), height(h) {}

    T Right() const { return left + width; }
    T Bottom() const { return top + height; }
    bool IsEmpty() const { return !(width > 0) || !(height > 0); }
    PointT<T> TopLeft() const { return {left, top}; }
    // Half-open: the right and bottom edges lie outside.
    bool Contains(const PointT<T>& p) const { return p.x >= left && p.y >= top && p.x < Right() && p.y < Bottom(); }
    RectT Offset(T dx, T dy) const { return {left + dx, top + dy, width, height}; }
    RectT Intersect(const RectT& other) const
    {
        const T l = std::max(left, other.left);
        const T t = std::max(top, other.top);
        const T r = std::min(Right(), other.Right());
        const T b = std::min(Bottom(), other.Bottom());
        return {l, t, r > l ? r - l : 0, b > t ? b - t : 0};
    }
    bool operator==(const RectT& other) const
    {
        return left == other.left && top == other.top && width == other.width && height == other.height;
    }
    bool operator!=(const RectT& other) const { return !(*this == other); }
};

using PointF = PointT<float>;
using RectF = RectT<float>;
using Rect32 = RectT<int32_t>;

// Whole pixels keep within this distance of the origin, so that edges, sizes and their sums fit 32 bits.
constexpr int32_t kPixelLimit = (1 << 30) - 1;

// The value clamped to +-kPixelLimit (truncated toward zero); NaN gives 0.
int32_t ClampToPixels(double value);
// The smallest whole-unit rectangle that covers the rectangle, with its edges clamped to +-kPixelLimit; a rectangle
// without area (NaN in it included) gives an empty one at its clamped top left.
Rect32 RoundOutwards(const RectF& rect);
// Each part rounded to the nearest whole unit and clamped likewise; sizes never below 0.
Rect32 RoundToNearest(const RectF& rect);

}
