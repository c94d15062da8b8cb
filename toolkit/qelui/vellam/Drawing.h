// The 2D drawing layer's interfaces: colours, pens, brushes, fonts, shaders, paths, images, surfaces and suppliers.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelcore/utility/RefCountedObject.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace qelui::vellam {

using qelcore::geom::PointF;
using qelcore::geom::Rect32;
using qelcore::geom::RectF;
using qelcore::utility::RefCountedObject;

struct ColorRGBA {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;
};

// A 3x3 transform with row vectors: (x, y) maps to (m11 x + m21 y + m31, m12 x + m22 y + m32).
struct MatrixF32 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

enum TextAlignment : int32_t {
    kTextAlignment_Left = 0,
    kTextAlignment_Center = 1,
    kTextAlignment_Right = 2,
    kTextAlignment_Default = 0,
};

enum TextTruncation : int32_t {
    kTextTruncation_None = 0,
    kTextTruncation_End = 1,
    kTextTruncation_EndEllipsis = 2,
    kTextTruncation_PathEllipsis = 3,
};

enum AntiAliasPolicy : int32_t {
    kAntiAliasPolicy_None = 0,
    kAntiAliasPolicy_Med = 1,
    kAntiAliasPolicy_High = 2,
};

enum LineJoinType : int32_t { kLineJoinType_Miter = 0, kLineJoinType_Bevel = 1, kLineJoinType_Round = 2 };
enum LineCapType : int32_t { kLineCapType_Flat = 0, kLineCapType_Round = 1, kLineCapType_Square = 2 };

class PenInterface : public RefCountedObject {
public:
    virtual void SetWidth(float width) = 0;
    virtual float GetWidth() const = 0;
    virtual void SetMiterLimit(float limit) = 0;
    virtual float GetMiterLimit() const = 0;
    virtual void SetLineJoin(LineJoinType join) = 0;
    virtual LineJoinType GetLineJoin() const = 0;
    virtual void SetLineCap(LineCapType cap) = 0;
    virtual LineCapType GetLineCap() const = 0;
    // An empty pattern (no array, count 0) draws solid lines.
    virtual void SetDashPattern(const float* dashes, int32_t count) = 0;
};

class BrushInterface : public RefCountedObject {
public:
    virtual ColorRGBA GetColor() const = 0;
};

class FontInterface : public RefCountedObject {
public:
    // The width of the first length units of the text; -1 measures all of it.
    virtual float MeasureString(const std::u16string& text, int32_t length = -1) const = 0;
    virtual float GetSize() const = 0;
    virtual float GetAscent() const = 0;
    virtual float GetDescent() const = 0;
};

class ShaderInterface : public RefCountedObject {};

class PathInterface : public RefCountedObject {
public:
    virtual void MoveTo(const PointF& point) = 0;
    virtual void LineTo(const PointF& point) = 0;
    virtual void BezierTo(const PointF& control1, const PointF& control2, const PointF& end) = 0;
    virtual void AddRect(const RectF& rect) = 0;
    // Angles in degrees from the positive x axis, clockwise on screen; 0 and 360 give a full circle.
    virtual void AddArc(const PointF& centre, float radius, float startAngle, float sweepAngle) = 0;
    virtual void ClosePath() = 0;
};

class ImageInterface : public RefCountedObject {
public:
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool WriteAsPNG(const std::u16string& path) const = 0;
};

using PenP = boost::intrusive_ptr<PenInterface>;
using BrushP = boost::intrusive_ptr<BrushInterface>;
using FontP = boost::intrusive_ptr<FontInterface>;
using ShaderP = boost::intrusive_ptr<ShaderInterface>;
using PathP = boost::intrusive_ptr<PathInterface>;
using ImageP = boost::intrusive_ptr<ImageInterface>;

class SupplierInterface;

// Something to draw on. A surface handed to a drawing hook does nothing once that paint pass is over.
class SurfaceInterface : public RefCountedObject {
public:
    virtual void PushStateStack() = 0;
    virtual void PopStateStack() = 0;
    // How many states are pushed.
    virtual int32_t GetStateStackDepth() const = 0;
    virtual void FillRect(const RectF& rect, const ColorRGBA& colour) = 0;
    virtual void FillPath(const PathInterface& path, const BrushInterface& brush, bool antiAlias) = 0;
    virtual void StrokePath(const PathInterface& path, const PenInterface& pen) = 0;
    virtual void ShadePath(const PathInterface& path, const ShaderInterface& shader, bool antiAlias) = 0;
    virtual void ClipPath(const PathInterface& path, bool antiAlias) = 0;
    virtual void ClipRect(const RectF& rect) = 0;
    // Removes the rectangle from the drawable area.
    virtual void ExcludeClipRect(const RectF& rect) = 0;
    virtual Rect32 GetClipBounds() const = 0;
    virtual bool IsWithinClipBounds(const Rect32& rect) const = 0;
    virtual void Transform(const MatrixF32& matrix) = 0;
    virtual MatrixF32 GetTransform() const = 0;
    // The point is the start of the text's baseline (its centre or end for the other alignments); with a width the
    // text is aligned and truncated within [x, x + width].
    virtual void DrawString(const BrushInterface& brush, const FontInterface& font, const std::u16string& text,
                            const PointF& point, TextAlignment alignment, TextTruncation truncation, float width) = 0;
    virtual float MeasureString(const FontInterface& font, const std::u16string& text, int32_t length = -1) const = 0;
    // Draws the source part of the image (all of it without one) scaled into the destination.
    virtual void DrawImage(SupplierInterface* supplier, const ImageInterface& image, const RectF& destination,
                           const RectF* source, float opacity) = 0;
    virtual ImageP GetImage() const = 0;
    virtual void SetAntiAliasPolicy(AntiAliasPolicy policy) = 0;
    virtual AntiAliasPolicy GetAntiAliasPolicy() const = 0;
    virtual void Flush() = 0;
    virtual SupplierInterface* GetSupplier() const = 0;

    void DrawImage(const ImageInterface& image, const PointF& topLeft, float opacity);
    void Translate(float dx, float dy);
};

using SurfaceP = boost::intrusive_ptr<SurfaceInterface>;

// Makes pens, brushes, fonts, shaders, paths and surfaces.
class SupplierInterface {
public:
    virtual ~SupplierInterface();
    virtual PenP NewPen(const ColorRGBA& colour, float width) = 0;
    virtual BrushP NewBrush(const ColorRGBA& colour) = 0;
    // An unknown font name gives the default font.
    virtual FontP NewFont(const std::u16string& name, int32_t style, float size) = 0;
    virtual ShaderP NewLinearShader(const PointF& p1, const PointF& p2, const ColorRGBA& c1, const ColorRGBA& c2) = 0;
    virtual ShaderP NewRadialShader(const PointF& centre, const PointF& edge, const ColorRGBA& c1,
                                    const ColorRGBA& c2) = 0;
    virtual PathP NewPath() = 0;
    // Transparent at first; none when a side is not above 0 or above 16384.
    virtual SurfaceP CreateOffscreenSurface(int32_t width, int32_t height, bool opaque) = 0;
    // A surface that draws on the same target as the given one, from its current state.
    virtual SurfaceP NewSurfaceFromSurface(SurfaceInterface& surface, bool keepState, int32_t flags) = 0;
};

constexpr int32_t kMaxSurfaceSide = 16384;

}
