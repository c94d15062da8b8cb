// The drawing layer on QPainter.
#include "toolkit/qelui/qt/QtDrawing.h"

#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelui/qt/DrawnTextLog.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QtMath>

#include <cmath>

namespace qelui::qt {

using qelcore::utility::ToQString;

namespace {

constexpr const char* kFallbackFont = "DejaVu Sans";

class QtPen : public PenInterface {
public:
    QtPen(const ColorRGBA& colour, float width) : pen_(ToQColor(colour), width) { pen_.setJoinStyle(Qt::MiterJoin); }
    void SetWidth(float width) override { pen_.setWidthF(width); }
    float GetWidth() const override { return static_cast<float>(pen_.widthF()); }
    void SetMiterLimit(float limit) override { pen_.setMiterLimit(limit); }
    float GetMiterLimit() const override { return static_cast<float>(pen_.miterLimit()); }
    void SetLineJoin(LineJoinType join) override { join_ = join; pen_.setJoinStyle(kJoins[join % 3]); }
    LineJoinType GetLineJoin() const override { return join_; }
    void SetLineCap(LineCapType cap) override { cap_ = cap; pen_.setCapStyle(kCaps[cap % 3]); }
    LineCapType GetLineCap() const override { return cap_; }
    void SetDashPattern(const float* dashes, int32_t count) override
    {
        if (!dashes || count <= 0)
            return pen_.setStyle(Qt::SolidLine);
        QList<qreal> pattern;
        for (int32_t i = 0; i < count; ++i)
            pattern.append(pen_.widthF() > 0 ? dashes[i] / pen_.widthF() : dashes[i]);
        if (pattern.size() % 2)
            pattern.append(pattern.back());
        pen_.setDashPattern(pattern);
    }
    const QPen& GetQPen() const { return pen_; }

private:
    static constexpr Qt::PenJoinStyle kJoins[3] = {Qt::MiterJoin, Qt::BevelJoin, Qt::RoundJoin};
    static constexpr Qt::PenCapStyle kCaps[3] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
    QPen pen_;
    LineJoinType join_ = kLineJoinType_Miter;
    LineCapType cap_ = kLineCapType_Flat;
};

class QtBrush : public BrushInterface {
public:
    explicit QtBrush(const ColorRGBA& colour) : colour_(colour) {}
    ColorRGBA GetColor() const override { return colour_; }

private:
    ColorRGBA colour_;
};

class QtShader : public ShaderInterface {
public:
    explicit QtShader(const QGradient& gradient) : brush_(gradient) {}
    const QBrush& GetQBrush() const { return brush_; }

private:
    QBrush brush_;
};

QString prefix(const std::u16string& text, int32_t length)
{
    const size_t count = length < 0 ? text.size() : static_cast<size_t>(length);
    return ToQString(std::u16string_view(text).substr(0, count));
}

}

QColor ToQColor(const ColorRGBA& colour)
{
    const auto clamp = [](float v) { return std::isnan(v) ? 0.0f : std::min(std::max(v, 0.0f), 1.0f); };
    return QColor::fromRgbF(clamp(colour.red), clamp(colour.green), clamp(colour.blue), clamp(colour.alpha));
}

QRectF ToQRectF(const RectF& rect) { return QRectF(rect.left, rect.top, rect.width, rect.height); }

// Fonts, paths, images.

float QtFont::MeasureString(const std::u16string& text, int32_t length) const
{
    return static_cast<float>(QFontMetricsF(font_).horizontalAdvance(prefix(text, length)));
}

float QtFont::GetAscent() const { return static_cast<float>(QFontMetricsF(font_).ascent()); }

float QtFont::GetDescent() const { return static_cast<float>(QFontMetricsF(font_).descent()); }

void QtPath::AddArc(const PointF& centre, float radius, float startAngle, float sweepAngle)
{
    const QRectF box(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
    // Qt counts angles anticlockwise; ours run clockwise on screen. An arc begins a figure only on an empty
    // path; else a line joins it to the figure, as the arcs of a rounded rectangle need.
    if (path_.elementCount() == 0)
        path_.arcMoveTo(box, -startAngle);
    path_.arcTo(box, -startAngle, -sweepAngle);
}

bool QtImage::WriteAsPNG(const std::u16string& path) const { return image_.save(ToQString(path), "PNG"); }

// Surfaces.

QtSurface::QtSurface(QPainter* painter, SupplierInterface* supplier)
    : painter_(painter), supplier_(supplier), shapedClip_(painter->hasClipping())
{
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
}

QtSurface::QtSurface(int32_t width, int32_t height, bool opaque, SupplierInterface* supplier)
    : image_(std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied)),
      supplier_(supplier)
{
    image_->fill(opaque ? Qt::white : Qt::transparent);
    ownPainter_ = std::make_unique<QPainter>(image_.get());
    painter_ = ownPainter_.get();
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
}

QtSurface::~QtSurface() { Detach(); }

void QtSurface::Detach()
{
    if (painter_) {
        while (depth_ > 0)
            PopStateStack();
    }
    ownPainter_.reset();
    painter_ = nullptr;
}

void QtSurface::PushStateStack()
{
    if (!painter_)
        return;
    painter_->save();
    shapedClips_.push_back(shapedClip_);
    ++depth_;
}

void QtSurface::PopStateStack()
{
    if (!painter_ || depth_ == 0)
        return;
    painter_->restore();
    shapedClip_ = shapedClips_.back();
    shapedClips_.pop_back();
    --depth_;
}

void QtSurface::FillRect(const RectF& rect, const ColorRGBA& colour)
{
    if (painter_)
        painter_->fillRect(ToQRectF(rect), ToQColor(colour));
}

void QtSurface::FillPath(const PathInterface& path, const BrushInterface& brush, bool antiAlias)
{
    if (!painter_)
        return;
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, antiAlias && policy_ != kAntiAliasPolicy_None);
    painter_->fillPath(static_cast<const QtPath&>(path).GetQPath(), ToQColor(brush.GetColor()));
    painter_->restore();
}

void QtSurface::StrokePath(const PathInterface& path, const PenInterface& pen)
{
    if (painter_)
        painter_->strokePath(static_cast<const QtPath&>(path).GetQPath(), static_cast<const QtPen&>(pen).GetQPen());
}

void QtSurface::ShadePath(const PathInterface& path, const ShaderInterface& shader, bool antiAlias)
{
    if (!painter_)
        return;
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, antiAlias && policy_ != kAntiAliasPolicy_None);
    painter_->fillPath(static_cast<const QtPath&>(path).GetQPath(), static_cast<const QtShader&>(shader).GetQBrush());
    painter_->restore();
}

void QtSurface::ClipPath(const PathInterface& path, bool antiAlias)
{
    if (!painter_)
        return;
    painter_->setClipPath(static_cast<const QtPath&>(path).GetQPath(), Qt::IntersectClip);
    shapedClip_ = true;
}

void QtSurface::ClipRect(const RectF& rect)
{
    if (!painter_)
        return;
    // The painter keeps every clip it was given and copies them with each saved state: a rectangle within a
    // rectangle replaces it by their intersection instead, so nested clips cost the same at any depth.
    if (shapedClip_ || !painter_->hasClipping() || painter_->transform().type() > QTransform::TxScale)
        return painter_->setClipRect(ToQRectF(rect), Qt::IntersectClip);
    const QRectF shown = painter_->clipBoundingRect().intersected(ToQRectF(rect));
    painter_->setClipRect(shown.isValid() ? shown : QRectF(), Qt::ReplaceClip);
}

void QtSurface::ExcludeClipRect(const RectF& rect)
{
    if (!painter_)
        return;
    QPainterPath outside;
    outside.addRect(painter_->hasClipping() ? painter_->clipBoundingRect() : DeviceBounds());
    QPainterPath hole;
    hole.addRect(ToQRectF(rect));
    painter_->setClipPath(outside.subtracted(hole), Qt::IntersectClip);
    shapedClip_ = true;
}

QRectF QtSurface::DeviceBounds() const
{
    const QPaintDevice* device = painter_->device();
    const QRectF deviceRect(0, 0, device->width(), device->height());
    return painter_->transform().inverted().mapRect(deviceRect);
}

Rect32 QtSurface::GetClipBounds() const
{
    if (!painter_)
        return {};
    const QRectF bounds = painter_->hasClipping() ? painter_->clipBoundingRect().intersected(DeviceBounds())
                                                  : DeviceBounds();
    return qelcore::geom::RoundOutwards(RectF(static_cast<float>(bounds.left()), static_cast<float>(bounds.top()),
                                              static_cast<float>(bounds.width()), static_cast<float>(bounds.height())));
}

bool QtSurface::IsWithinClipBounds(const Rect32& rect) const
{
    const Rect32 clip = GetClipBounds();
    return rect.left < clip.Right() && clip.left < rect.Right() && rect.top < clip.Bottom() && clip.top < rect.Bottom();
}

void QtSurface::Transform(const MatrixF32& matrix)
{
    if (!painter_)
        return;
    const float* m = matrix.m;
    painter_->setTransform(QTransform(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]), true);
}

MatrixF32 QtSurface::GetTransform() const
{
    MatrixF32 matrix;
    if (!painter_)
        return matrix;
    const QTransform t = painter_->transform();
    const qreal values[9] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
    for (int i = 0; i < 9; ++i)
        matrix.m[i] = static_cast<float>(values[i]);
    return matrix;
}

void QtSurface::DrawString(const BrushInterface& brush, const FontInterface& font, const std::u16string& text,
                           const PointF& point, TextAlignment alignment, TextTruncation truncation, float width)
{
    if (!painter_)
        return;
    const std::u16string shown = width > 0 ? TruncateString(font, text, truncation, width) : text;
    const float textWidth = font.MeasureString(shown);
    float x = point.x;
    if (alignment == kTextAlignment_Center)
        x += width > 0 ? (width - textWidth) / 2 : -textWidth / 2;
    else if (alignment == kTextAlignment_Right)
        x += width > 0 ? width - textWidth : -textWidth;
    painter_->save();
    painter_->setFont(static_cast<const QtFont&>(font).GetQFont());
    painter_->setPen(ToQColor(brush.GetColor()));
    painter_->drawText(QPointF(x, point.y), ToQString(shown));
    painter_->restore();
    if (!image_)
        LogText(*painter_, shown, QRectF(x, point.y - font.GetAscent(), textWidth, font.GetAscent() + font.GetDescent()),
                brush.GetColor());
}

float QtSurface::MeasureString(const FontInterface& font, const std::u16string& text, int32_t length) const
{
    return font.MeasureString(text, length);
}

void QtSurface::DrawImage(SupplierInterface* supplier, const ImageInterface& image, const RectF& destination,
                          const RectF* source, float opacity)
{
    if (!painter_)
        return;
    const QImage& picture = static_cast<const QtImage&>(image).GetQImage();
    painter_->save();
    painter_->setOpacity(std::min(std::max(opacity, 0.0f), 1.0f));
    painter_->drawImage(ToQRectF(destination), picture, source ? ToQRectF(*source) : QRectF(picture.rect()));
    painter_->restore();
}

ImageP QtSurface::GetImage() const
{
    if (!painter_ || !image_)
        return nullptr;
    return new QtImage(image_->copy());
}

void QtSurface::SetAntiAliasPolicy(AntiAliasPolicy policy)
{
    if (policy < kAntiAliasPolicy_None || policy > kAntiAliasPolicy_High)
        return;
    policy_ = policy;
    if (painter_)
        painter_->setRenderHint(QPainter::Antialiasing, policy != kAntiAliasPolicy_None);
}

// The supplier.

PenP QtSupplier::NewPen(const ColorRGBA& colour, float width) { return new QtPen(colour, width); }

BrushP QtSupplier::NewBrush(const ColorRGBA& colour) { return new QtBrush(colour); }

QFont ToQFont(const std::u16string& name, int32_t style, float size)
{
    const QString family = ToQString(name);
    QFont font(QFontDatabase::families().contains(family) ? family : QString(kFallbackFont));
    font.setPointSizeF(size > 0 ? size * 0.75 : 9.0);
    font.setBold(style & 1);
    font.setItalic(style & 2);
    return font;
}

FontP QtSupplier::NewFont(const std::u16string& name, int32_t style, float size)
{
    return new QtFont(ToQFont(name, style, size), size);
}

ShaderP QtSupplier::NewLinearShader(const PointF& p1, const PointF& p2, const ColorRGBA& c1, const ColorRGBA& c2)
{
    QLinearGradient gradient(p1.x, p1.y, p2.x, p2.y);
    gradient.setColorAt(0, ToQColor(c1));
    gradient.setColorAt(1, ToQColor(c2));
    return new QtShader(gradient);
}

ShaderP QtSupplier::NewRadialShader(const PointF& centre, const PointF& edge, const ColorRGBA& c1, const ColorRGBA& c2)
{
    const qreal radius = std::hypot(edge.x - centre.x, edge.y - centre.y);
    QRadialGradient gradient(centre.x, centre.y, radius);
    gradient.setColorAt(0, ToQColor(c1));
    gradient.setColorAt(1, ToQColor(c2));
    return new QtShader(gradient);
}

PathP QtSupplier::NewPath() { return new QtPath; }

SurfaceP QtSupplier::CreateOffscreenSurface(int32_t width, int32_t height, bool opaque)
{
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return nullptr;
    return new QtSurface(width, height, opaque, this);
}

SurfaceP QtSupplier::NewSurfaceFromSurface(SurfaceInterface& surface, bool keepState, int32_t flags)
{
    return &surface;
}

}
