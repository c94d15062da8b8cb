// How long drawing proxies live: released, collected, outlived by their contexts or outliving them.
#include "qellua/tests/DrawingFixture.h"

#include "qellua/ui/ImageProxy.h"
#include "qellua/ui/VellamProxy.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace qellua_tests {

// Releases, drops and collects drawing proxies in different orders, then probes which of them
// still work. Scripts keep a proxy in a global when it should survive a collection and in a local
// when it should become garbage. A getter on a dead proxy returns no values, which the count
// helper shows as 0, while a live one returns its result. The last test pushes image proxies from
// native code without the drawing fixture.
TEST_F(DrawingTest, ReleasedProxiesDoNothing)
{
    Run("ctx, s = supplier:CreateOffscreenSurface(16, 16, false) pen = Pen.newPen(ctx, C(1, 0, 0), 1) "
        "path = Path.newPath(ctx) shader = Shader.newLinearShader(ctx, P(0, 0), P(1, 0), C(0, 0, 0), C(1, 1, 1)) "
        "image = s:GetSurfaceImage()");
    // Each proxy is released twice, so the second call must find nothing left to free. The context
    // goes last, after the resources made from it.
    Run("for _, proxy in ipairs({s, pen, path, shader, image, ctx}) do proxy:Release() proxy:Release() end");
    EXPECT_EQ(Eval("count(s:GetAntiAliasPolicy()) + count(s:GetSurfaceImage()) + count(s:GetClipBounds())"), "0");
    EXPECT_EQ(Eval("count(pen:GetWidth()) + count(image:GetWidth()) + count(ctx:GetSurface()) + count(ctx:GetSupplier())"),
              "0");
    // These calls have no result to count; they only have to return quietly on dead proxies.
    Run("path:MoveTo(1, 1) pen:SetDashPattern(1, 2) s:PaintRect(R(0, 0, 1, 1), C(0, 0, 0))");
    EXPECT_EQ(Eval("count(Pen.newPen(ctx, C(0, 0, 0), 1)) + count(Path.newPath(ctx))"), "0");
    // Collecting the proxies now runs their cleanup after an explicit release, which must not free
    // anything twice.
    Run("s, pen, path, shader, image, ctx = nil");
    Collect();
}

TEST_F(DrawingTest, ResourcesOutliveTheContextThatMadeThem)
{
    // The context and surface are locals, so nothing refers to them after this chunk, while the
    // pen and path stay reachable as globals.
    Run("local ctx, s = supplier:CreateOffscreenSurface(16, 16, false) pen = Pen.newPen(ctx, C(1, 0, 0), 2) "
        "pen:SetDashPattern(4, 2) pen:SetLineJoin(Pen.kLineJoinType_Round) path = Path.newPath(ctx) s:Release() "
        "ctx:Release()");
    Collect();
    // Width 2 and round join 2 are the values set above; cap 0 is the default, as no cap was set.
    EXPECT_EQ(Eval("pen:GetWidth() .. ' ' .. pen:GetLineJoin() .. ' ' .. pen:GetLineCap()"), "2 2 0");
    Run("path:AddArc(P(4, 4), 2) pen:SetDashPattern()");
}

TEST_F(DrawingTest, ADrawCallbackSurfaceIsOneProxyDeadAfterTheCallback)
{
    qelui::vellam::SupplierInterface* supplier = qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier();
    // The context gets a bare pointer to this surface, so the handle must be declared first and
    // live longer. It also means that the proxies die by invalidation below, not because the
    // surface is gone.
    const qelui::vellam::SurfaceP surface = supplier->CreateOffscreenSurface(16, 16, false);
    qelui::vellam::Vellam context(supplier, surface.get());
    // The collections between the calls would expose a surface proxy that is made anew each time;
    // rawequal compares identity, so the kept first one must be returned again.
    Run("function paint(v) first = v:GetSurface() collectgarbage() v:GetSurface() collectgarbage() "
        "same = rawequal(first, v:GetSurface()) first:PaintRect(R(0, 0, 4, 4), C(1, 0, 0)) "
        "pen = Pen.newPen(v, C(0, 0, 0), 1) end");
    // The caller keeps the proxy until it invalidates it.
    qellua::vellam::VellamProxy* proxy = qellua::vellam::PushTemporaryVellamProxy(L, context);
    lua_setglobal(L, "callbackContext");
    Run("paint(callbackContext)");
    EXPECT_EQ(Eval("same"), "true");
    // The native pointer is valid only while the global keeps the proxy from being collected, so
    // invalidation comes before the global is cleared.
    qellua::vellam::InvalidateVellamProxy(proxy);
    Run("callbackContext = nil");
    // The surface proxy came from the callback's context and dies with it, whereas the pen made
    // there is a resource of its own and still answers.
    EXPECT_EQ(Eval("count(first:GetAntiAliasPolicy()) + count(first:GetSurfaceImage())"), "0");
    EXPECT_EQ(Eval("pen:GetWidth()"), "1");
    Run("first:PaintRect(R(0, 0, 4, 4), C(1, 0, 0))");
}

TEST_F(DrawingTest, AContextStillDrawsOnASurfaceWhoseProxyWasReleased)
{
    // With the surface's own proxy released and dropped, only the context can keep the surface
    // alive.
    Run("ctx, s = supplier:CreateOffscreenSurface(16, 16, false) s:Release() s = nil");
    Collect();
    Run("local own = ctx:GetSurface() own:PaintRect(R(0, 0, 16, 16), C(0, 0, 1)) picture = own:GetSurfaceImage()");
    // The fill covers the whole 16x16 surface, so the pixel at 8,8 must be opaque blue. The mask
    // keeps all 32 bits.
    EXPECT_EQ(GlobalImage("picture").pixel(8, 8), qRgba(0, 0, 255, 255) & 0xFFFFFFFFu);
    // The new context is built on a surface proxy taken from the old one, and must keep that
    // surface usable after the old one is released and collected.
    Run("wrapped = V.NewVellam(ctx:GetSurface()) ctx:Release() ctx = nil");
    Collect();
    EXPECT_EQ(Eval("count(wrapped:GetSurface():GetAntiAliasPolicy())"), "1");
}

TEST_F(DrawingTest, ASurfaceOutlivesItsCollectedContext)
{
    // The local is declared by itself first, so that the assignment fills a local ctx but a global
    // s. The context thus becomes garbage when the chunk ends.
    Run("local ctx ctx, s = supplier:CreateOffscreenSurface(16, 16, false) own = ctx:GetSurface()");
    Collect();
    Run("s:PaintRect(R(0, 0, 16, 16), C(0, 1, 0)) s:DrawString('x', 1, 10, C(0, 0, 0)) "
        "s:StrokePath(Path.newPath(V.NewVellam(s)), C(0, 0, 0), 1) picture = s:GetSurfaceImage()");
    EXPECT_EQ(GlobalImage("picture").pixel(8, 8), qRgba(0, 255, 0, 255) & 0xFFFFFFFFu);
    // The proxy obtained from the collected context is dead, although the surface itself still
    // draws through s.
    EXPECT_EQ(Eval("count(own:GetAntiAliasPolicy())"), "0");
    Run("s:Release() s = nil own = nil");
    Collect();
}

TEST_F(DrawingTest, AContextMakesOffscreenSurfacesOfItsOwn)
{
    // A zero width and a width of 16385 are both refused by returning no values, so none and huge
    // are each 0.
    Run("ctx, s = supplier:CreateOffscreenSurface(16, 16, false) own = ctx:GetSurface() "
        "other = ctx:CreateOffscreenSurface(8, 4, false) none = count(ctx:CreateOffscreenSurface(0, 4, false)) "
        "huge = count(supplier:CreateOffscreenSurface(16385, 1, false))");
    EXPECT_EQ(Eval("rawequal(own, other)"), "false");
    EXPECT_EQ(Eval("other:GetSurfaceImage():GetWidth() .. 'x' .. other:GetSurfaceImage():GetHeight()"), "8x4");
    EXPECT_EQ(Eval("none + huge"), "0");
    // The surface is alive here; drawing a string simply returns nothing, so this 0 is no sign of
    // a dead proxy.
    EXPECT_EQ(Eval("count(other:DrawString('x', 1, 1, C(0, 0, 0)))"), "0");
    Run("other:Release() s:Release() ctx:Release()");
}

// Derives from the plain bindings fixture, so no drawing module has been required when the first
// proxy is pushed.
class ImageProxyTest : public BindingsTest {};

TEST_F(ImageProxyTest, AnImageProxyPushedBeforeAnyRequireOutlivesItsOwner)
{
    qelui::vellam::SupplierInterface* supplier = qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier();
    {
        // The surface handle ends with this block, so the proxy has to hold the image by itself.
        qelui::vellam::SurfaceP surface = supplier->CreateOffscreenSurface(5, 7, false);
        qellua::vellam::newProxyFromImage(L, surface->GetImage());
        lua_setglobal(L, "image");
    }
    EXPECT_EQ(Eval("image:GetWidth() .. 'x' .. image:GetHeight()"), "5x7");
    // The doubled backslash leaves the escape to Lua, which makes a file name with a zero byte
    // inside. It must fail instead of being cut to "a".
    EXPECT_EQ(Eval("image:SaveAsPNG('a\\0b')"), "false");
    EXPECT_EQ(Eval("image:SaveAsPNG('/nonexistent/folder/image.png')"), "false");
    EXPECT_EQ(Eval("tostring(image):sub(1, 15)"), "ImageInterface(");
    // A null image still gives a proxy, whose getters return no values.
    qellua::vellam::newProxyFromImage(L, nullptr);
    lua_setglobal(L, "empty");
    EXPECT_EQ(Eval("select('#', empty:GetWidth())"), "0");
}

}
