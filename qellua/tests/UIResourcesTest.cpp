// The UI resources module: images of each resource set as image proxies, cursors, and the debug XML folders.
#include "qellua/tests/DrawingFixture.h"

#include "qellua/ui/DebugXMLResFolders.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <QBuffer>

#include <vector>

namespace qellua_tests {

namespace {

// Encodes a plain blue image of the given size as PNG in memory. The tests tell images apart by
// their size alone, so each picture needs its own: 7 by 5 for the application, 3 by 9 for the
// toolkit.
std::vector<uint8_t> PngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Dereferences both pointers unchecked, so it may be called only while the node manager exists.
qelui::utility::ResourceManager& ToolkitResources() { return *qelui::ui::UI_NodeManager::Get()->GetResourceManager(); }

}

class UIResourcesTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        Run("R = require 'qellua.qelUIResources'");
    }
};

TEST_F(UIResourcesTest, EachSetLoadsItsOwnImages)
{
    // Each picture goes into one manager only, so a lookup through the wrong set has to fail
    // rather than find a picture of the same name.
    app_->GetAppResourceManager()->AddResource(u"app_picture", "png", PngBytes(7, 5));
    ToolkitResources().AddResource(u"toolkit_picture", "png", PngBytes(3, 9));
    Run("app = R.getResources(R.app_resources) toolkit = R.getResources(R.qelui_resources) "
        "framework = R.getResources(R.kirn_resources)");
    EXPECT_EQ(Eval("app:getImage(supplier, 'app_picture'):GetWidth()"), "7");
    EXPECT_EQ(Eval("toolkit:getImage(supplier, 'toolkit_picture'):GetHeight()"), "9");
    EXPECT_EQ(Eval("framework:getImage(supplier, 'toolkit_picture'):GetHeight()"), "9") << "the toolkit's set";
    EXPECT_EQ(Error("app:getImage(supplier, 'toolkit_picture')"), "test:1: image 'toolkit_picture' not found");
    // The doubled backslash leaves the escape to the Lua parser, so the name asked for is
    // "app_picture", a zero byte and "x". It must not be cut down to the existing "app_picture",
    // though the message shows it only as far as the zero byte.
    EXPECT_EQ(Error("app:getImage(supplier, 'app_picture\\0x')"), "test:1: image 'app_picture' not found")
        << "a zero byte names no resource";
    EXPECT_EQ(Eval("tostring(app):sub(1, 15)"), "qelUIResources(");
    // The proxy holds the image whatever the cache does later.
    Run("kept = app:getImage(supplier, 'app_picture') app = nil");
    // Only the set's variable was cleared, so a full collection here may take the set while "kept"
    // still refers to the proxy.
    Collect();
    EXPECT_EQ(Eval("kept:GetWidth()"), "7");
}

TEST_F(UIResourcesTest, WithoutAnApplicationItsSetIsNothing)
{
    app_.reset();
    // Counting with select tells no result from a nil result, which would count as 1.
    EXPECT_EQ(Eval("select('#', R.getResources('app_resources'))"), "0");
    EXPECT_EQ(Eval("type(R.getResources('kirn_resources'))"), "userdata");
}

TEST_F(UIResourcesTest, CursorsShowByIdAndFromImages)
{
    Run("R.getResources('qelui_resources'):DisplayCursor(15)");
    EXPECT_EQ(ToolkitResources().GetDisplayedCursor(), 15);
    // No result is compared here; the chunk has to run through without an error, even with far-off
    // coordinates and with an image already released.
    Run("local ctx, s = supplier:CreateOffscreenSurface(4, 4, false) local image = s:GetSurfaceImage() "
        "R.DisplayCursorFromImage(image) R.DisplayCursorFromImage(image, 1, nil) R.DisplayCursorFromImage(image, 1e9, -1e9) "
        "image:Release() R.DisplayCursorFromImage(image) s:Release() ctx:Release()");
    EXPECT_NE(Error("R.DisplayCursorFromImage(supplier)").find("qellua.qelImageInterface expected"), std::string::npos);
}

TEST(DebugXMLResFolders, TheLastFolderSetForAnAccessorIsKept)
{
    using qelcore::filesupport::Dir;
    // Holds only while nothing else in the process has set a folder under this name.
    EXPECT_FALSE(qellua::ui::GetDebugXMLResFolder("debug_test_resources"));
    qellua::ui::SetDebugXMLResFolder("debug_test_resources", Dir(std::filesystem::path("/first")));
    qellua::ui::SetDebugXMLResFolder("debug_test_resources", Dir(std::filesystem::path("/second")));
    EXPECT_EQ(qellua::ui::GetDebugXMLResFolder("debug_test_resources")->Path().string(), "/second");
    // Accessor names are matched with their case.
    EXPECT_FALSE(qellua::ui::GetDebugXMLResFolder("DEBUG_TEST_RESOURCES"));
}

}
