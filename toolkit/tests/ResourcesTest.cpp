// Resources: lookups by name and type, decoded and cached images, the standard cursors, themes.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

using namespace toolkit_tests;
using namespace qelui::utility;

// Makes PNG bytes in memory, so the image test needs no file, and checks lookups, the image cache,
// cursors and themes. A ResourceManager made in a test finds resources added in memory and those
// in its folder through the same calls. The cursor and theme tests work on objects shared by the
// process, the UI_NodeManager and the current Theme, so the theme test puts the earlier theme
// back.
std::vector<uint8_t> pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(Resources, FoundByNameWithoutRegardToCaseInMemoryAndInTheFolder)
{
    ResourceManager resources;
    // TMPDIR must be set, since the path is built straight from what getenv returns.
    const std::filesystem::path folder = std::filesystem::path(std::getenv("TMPDIR")) / "resources";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // lookup.
    std::ofstream(folder / "Layout.XML") << "<layout/>";
    resources.SetResourceFolder(folder);
    resources.AddResource(u"bootstrap", "lua", {1, 2, 3});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(resources.LoadResource(u"BOOTSTRAP", "lua", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    // Name and type both differ in case from Layout.XML, so the match can't rest on the file
    // system ignoring case.
    ASSERT_TRUE(resources.LoadResource(u"layout", "xml", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<layout/>");
    // The type is part of the lookup: layout exists as xml only.
    EXPECT_FALSE(resources.HasResource(u"layout", "lua"));
}

TEST(Resources, ImagesAreDecodedOnceAndMissingOnesThrow)
{
    ResourceManager resources;
    // Unequal sides, so that a swapped width and height would show.
    resources.AddResource(u"about_background", "png", pngBytes(7, 5));
    VellamImageResourceCache cache;
    auto* supplier = UI_NodeManager::Get()->GetOSDrawSupplier();
    const qelui::vellam::ImageP image = cache.GetImage(resources, supplier, "about_background", 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 7);
    EXPECT_EQ(image->GetHeight(), 5);
    // The second request has to give the very image of the first, not an equal one decoded again.
    EXPECT_EQ(cache.GetImage(resources, supplier, "about_background", 1), image);
    EXPECT_THROW(cache.GetImage(resources, supplier, "missing", 1), std::runtime_error);
    // This one is found but can't be decoded, and it fails with the same exception type as a
    // missing one.
    resources.AddResource(u"broken", "png", {1, 2, 3});
    EXPECT_THROW(cache.GetImage(resources, supplier, "broken", 1), std::runtime_error);
}

TEST(Resources, StandardCursorsShowOverTheWindowUnderTheMouse)
{
    const auto window = shownWindow(50, 50);
    // The cursor is chosen inside the window's callback, which runs as the mouse moves over it.
    window->UI_SetCustomCursorFunction([](UI_Node*, const PointF&, uint8_t, bool&) {
        UI_NodeManager::Get()->GetResourceManager()->DisplayCursor(kCursorID_ResizeHorizontal);
        return true;
    });
    QTest::mouseMove(widgetOf(*window), QPoint(13, 17));  // a point no other test moves to
    QTest::mouseMove(widgetOf(*window), QPoint(14, 18));
    EXPECT_EQ(widgetOf(*window)->cursor().shape(), Qt::SplitHCursor);
    // Counts on the cursor ids running without a gap from 0 to kCursorID_ScrubExtremeRight.
    for (int32_t id = 0; id <= kCursorID_ScrubExtremeRight; ++id) {
        UI_NodeManager::Get()->GetResourceManager()->DisplayCursor(id);
        EXPECT_EQ(UI_NodeManager::Get()->GetResourceManager()->GetDisplayedCursor(), id);
    }
}

TEST(Resources, ThemesAnswerColoursAndFontsAndCanBeReplaced)
{
    boost::intrusive_ptr<Theme> theme(new Theme(442, 3));
    // Quarters are exact in a float, so the blue can be compared for equality below.
    theme->SetColor(kColor_TabBackground, {0.25f, 0.5f, 0.75f, 1});
    EXPECT_TRUE(theme->HasColor(kColor_TabBackground));
    EXPECT_FALSE(theme->HasColor(5000));
    // Remembers the theme in force, which is registered again at the end so that later tests don't
    // see this one's colours.
    Theme* before = Theme::Get();
    Theme::RegisterTheme(u"test", theme.get());
    EXPECT_EQ(GetColor(kColor_TabBackground).blue, 0.75f);
    EXPECT_EQ(GetFontName(kFont_Title), u"DejaVu Sans");
    Theme::RegisterTheme(u"built-in", before);
}

}
