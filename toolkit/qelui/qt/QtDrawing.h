// The drawing layer on QPainter: surfaces over a window's paint pass or an image, and the supplier.
#pragma once

#include "toolkit/qelui/vellam/Drawing.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <memory>
#include <vector>

namespace qelui::qt {

using namespace qelui::vellam;

QColor ToQColor(const ColorRGBA& colour);
QRectF ToQRectF(const RectF& rect);
// The font of the name (a fallback when the system has none of that name), style bits (1 bold, 2 italic) and size
// in pixels at 96 dots per inch, as the supplier makes it; native widgets showing text take it too.
QFont ToQFont(const std::u16string& name, int32_t style, float size);

class QtFont : public FontInterface {
public:
    QtFont(const QFont& font, float size) : font_(font), size_(size) {}
    float MeasureString(const std::u16string& text, int32_t length) const override;
    float GetSize() const override { return size_; }
    float GetAscent() const override;
    float GetDescent() const override;
    const QFont& GetQFont() const { return font_; }

private:
    QFont font_;
    float size_;
};

class QtPath : public PathInterface {
public:
    void MoveTo(const PointF& point) override { path_.moveTo(point.x, point.y); }
    void LineTo(const PointF& point) override { path_.lineTo(point.x, point.y); }
    void BezierTo(const PointF& c1, const PointF& c2, const PointF& end) override
    {
        path_.cubicTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    }
    void AddRect(const RectF& rect) override { path_.addRect(ToQRectF(rect)); }
    void AddArc(const PointF& centre, float radius, float startAngle, float sweepAngle) override;
    void ClosePath() override { path_.closeSubpath(); }
    const QPainterPath& GetQPath() const { return path_; }

private:
    QPainterPath path_;
};

class QtImage : public ImageInterface {
public:
    explicit QtImage(QImage image) : image_(std::move(image)) {}
    int32_t GetWidth() const override { return image_.width(); }
    int32_t GetHeight() const override { return image_.height(); }
    bool WriteAsPNG(const std::u16string& path) const override;
    const QImage& GetQImage() const { return image_; }

private:
    QImage image_;
};

// A surface over a painter. A surface of a window's paint pass borrows the painter and goes inert when the pass
// ends; an offscreen surface owns its image.
class QtSurface : public SurfaceInterface {
public:
    QtSurface(QPainter* painter, SupplierInterface* supplier);
    QtSurface(int32_t width, int32_t height, bool opaque, SupplierInterface* supplier);
    ~QtSurface() override;

    // Ends the surface's use of its painter; later calls do nothing.
    void Detach();
    QPainter* GetPainter() const { return painter_; }

    void PushStateStack() override;
    void PopStateStack() override;
    int32_t GetStateStackDepth() const override { return depth_; }
    void FillRect(const RectF& rect, const ColorRGBA& colour) override;
    void FillPath(const PathInterface& path, const BrushInterface& brush, bool antiAlias) override;
    void StrokePath(const PathInterface& path, const PenInterface& pen) override;
    void ShadePath(const PathInterface& path, const ShaderInterface& shader, bool antiAlias) override;
    void ClipPath(const PathInterface& path, bool antiAlias) override;
    void ClipRect(const RectF& rect) override;
    void ExcludeClipRect(const RectF& rect) override;
    Rect32 GetClipBounds() const override;
    bool IsWithinClipBounds(const Rect32& rect) const override;
    void Transform(const MatrixF32& matrix) override;
    MatrixF32 GetTransform() const override;
    void DrawString(const BrushInterface& brush, const FontInterface& font, const std::u16string& text,
                    const PointF& point, TextAlignment alignment, TextTruncation truncation, float width) override;
    float MeasureString(const FontInterface& font, const std::u16string& text, int32_t length) const override;
    void DrawImage(SupplierInterface* supplier, const ImageInterface& image, const RectF& destination,
                   const RectF* source, float opacity) override;
    ImageP GetImage() const override;
    void SetAntiAliasPolicy(AntiAliasPolicy policy) override;
    AntiAliasPolicy GetAntiAliasPolicy() const override { return policy_; }
    void Flush() override {}
    SupplierInterface* GetSupplier() const override { return supplier_; }

private:
    QRectF DeviceBounds() const;

    std::unique_ptr<QImage> image_;
    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_;
    SupplierInterface* supplier_;
    AntiAliasPolicy policy_ = kAntiAliasPolicy_Med;
    int32_t depth_ = 0;
    // Whether the clip is more than one rectangle, now and at each level of the state stack.
    bool shapedClip_ = false;
    std::vector<bool> shapedClips_;
};

class QtSupplier : public SupplierInterface {
public:
    PenP NewPen(const ColorRGBA& colour, float width) override;
    BrushP NewBrush(const ColorRGBA& colour) override;
    FontP NewFont(const std::u16string& name, int32_t style, float size) override;
    ShaderP NewLinearShader(const PointF& p1, const PointF& p2, const ColorRGBA& c1, const ColorRGBA& c2) override;
    ShaderP NewRadialShader(const PointF& centre, const PointF& edge, const ColorRGBA& c1, const ColorRGBA& c2) override;
    PathP NewPath() override;
    SurfaceP CreateOffscreenSurface(int32_t width, int32_t height, bool opaque) override;
    SurfaceP NewSurfaceFromSurface(SurfaceInterface& surface, bool keepState, int32_t flags) override;
};

}
