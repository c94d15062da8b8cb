// The drawing tests' state and picture comparisons.
#include "qellua/tests/DrawingFixture.h"

#include "qellua/ui/ImageProxy.h"
#include "qellua/ui/SupplierProxy.h"

#include "toolkit/qelui/qt/QtDrawing.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <cstdlib>

namespace qellua_tests {

namespace {

// Produces one picture through Lua on an offscreen surface and another with plain QPainter, then
// counts the pixels that differ. SetUp loads the modules and defines the supplier and the short
// helper functions that test scripts call. Both pictures are 64x64 and drawn without
// anti-aliasing, so they can be compared pixel by pixel.
constexpr int kSide = 64;

}

void DrawingTest::SetUp()
{
    BindingsTest::SetUp();
    Run("require 'vellam.PointF32' require 'vellam.RectF32' require 'vellam.ColorRGBA' require 'vellam.MatrixF32'");
    Run("S = require 'qellua.vellam.qelSurfaceInterface' V = require 'qellua.vellam.qelVellam' "
        "require 'qellua.vellam.qelSupplier' Pen = require 'qellua.vellam.PenInterface' "
        "Shader = require 'qellua.vellam.ShaderInterface' Path = require 'qellua.vellam.qelPathInterface'");
    qellua::vellam::PushSupplierProxy(L, qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier());
    lua_setglobal(L, "supplier");
    Run("function R(l, t, w, h) return {left = l, top = t, width = w, height = h} end "
        "function C(r, g, b, a) return {red = r, green = g, blue = b, alpha = a or 1} end "
        "function P(x, y) return {x = x, y = y} end "
        "function count(...) return select('#', ...) end");
}

QImage DrawingTest::Scripted(const std::string& statements)
{
    // The statements join the same chunk, so they can use the locals ctx and s. The picture is a
    // global and is taken before the releases, because a released surface returns no image. The
    // size 64 is written out here and must match kSide.
    Run("local ctx, s = supplier:CreateOffscreenSurface(64, 64, false) s:SetAntiAliasPolicy(0) " + statements +
        " picture = s:GetSurfaceImage() s:Release() ctx:Release()");
    return GlobalImage("picture");
}

QImage DrawingTest::GlobalImage(const char* name)
{
    lua_getglobal(L, name);
    // Copies the handle out of the proxy before the pop, so the image no longer depends on the
    // stack slot.
    const qelui::vellam::ImageP image = *qellua::vellam::CheckImageProxy(L, -1);
    lua_pop(L, 1);
    const auto* qtImage = dynamic_cast<const qelui::qt::QtImage*>(image.get());
    // Any other kind of image gives a null QImage, which Differing reports as -1 against a real
    // picture.
    return qtImage ? qtImage->GetQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
}

QImage DrawingTest::Painted(const std::function<void(QPainter&)>& paint)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so untouched pixels would otherwise differ at random.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paint(painter);
    painter.end();
    return image;
}

int DrawingTest::Differing(const QImage& first, const QImage& second, int tolerance)
{
    // Returns -1 rather than a count, so a size mismatch cannot pass for equality and no pixel is
    // read out of range.
    if (first.size() != second.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = first.pixel(x, y);
            const QRgb b = second.pixel(x, y);
            // One channel beyond the tolerance is enough: at 24, red 200 and 224 still match,
            // while 200 and 225 do not.
            const bool same = std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
                              std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
            differing += same ? 0 : 1;
        }
    }
    return differing;
}

}
