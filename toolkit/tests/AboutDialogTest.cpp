// The About dialog: the picture's size, the layout laid over it at its origin, nodes found by id, and what a
// missing picture or layout leaves.
#include "ToolkitTestSupport.h"

#include "toolkit/qelui/dialogs/QELAboutDlog.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <QBuffer>

#include <cstring>

#include <gtest/gtest.h>

namespace toolkit_tests {
namespace {

using qelui::dialogs::QELAboutDlog;

// The outermost node sits at 0 0 and measures 300 by 200, so any offset or extra size seen in the
// tests comes from the dialog. The two texts have no ID and are checked only by counting the
// children of creditsContainer.
const char* const kLayout = R"(<UINodeArchive version="1">
  <node class="UI_SubView" id="top" rect="0 0 300 200">
    <node class="UI_SubView" id="root" rect="0 0 300 200">
      <node class="UI_SubView" id="creditsContainer" rect="10 10 200 40">
        <node class="UI_StaticText" rect="0 0 200 20" text="Ada Quill" fontSize="14"/>
        <node class="UI_StaticText" rect="0 20 200 20" text="Bo Ferrant" fontSize="14"/>
      </node>
    </node>
  </node>
</UINodeArchive>)";

// Encodes a real PNG in memory, so that the resource carries a size to be decoded; the colour
// plays no part in the checks.
std::vector<uint8_t> png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The picture is larger than the layout even after its shift, 420 by 260 against 314 by 205, so
// the container's size can only match if it comes from the picture.
TEST(AboutDialog, TheLayoutLiesOverThePictureAtItsOriginAndItsNodesAreFoundById)
{
    qelui::utility::ResourceManager resources;
    resources.AddResource(u"about_background", "png", png(420, 260));
    // The length from strlen leaves the closing zero of the string out of the resource.
    resources.AddResource(u"AboutLayout", "xml", std::vector<uint8_t>(kLayout, kLayout + std::strlen(kLayout)));
    boost::intrusive_ptr<QELAboutDlog> dialog(
        new QELAboutDlog(resources, "about_background", PointF(14, 5), u"AboutLayout", nullptr, nullptr));
    EXPECT_EQ(dialog->GetContainer()->UI_GetLocalRectF().width, 420);
    EXPECT_EQ(dialog->GetContainer()->UI_GetLocalRectF().height, 260);
    UI_Node* root = dialog->GetNodeForID("root");
    // The assertion ends the test on null; credits below needs the same, as its children are
    // walked.
    ASSERT_NE(root, nullptr);
    UI_Node* credits = dialog->GetNodeForID("creditsContainer");
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(std::distance(credits->ChildBegin(), credits->ChildEnd()), 2);
    // The layout places "top" at 0 0, so 14 and 5 are the origin handed to the constructor.
    EXPECT_EQ(dialog->GetNodeForID("top")->UI_GetLocalRectF(true).left, 14);
    EXPECT_EQ(dialog->GetNodeForID("top")->UI_GetLocalRectF(true).top, 5);
    EXPECT_EQ(dialog->GetNodeForID("nothing"), nullptr);
}

TEST(AboutDialog, WithoutALayoutThereIsNoNodeAndWithoutAPictureTheLayoutGivesTheSize)
{
    qelui::utility::ResourceManager resources;
    // An element that is never finished: the resource exists but does not parse, unlike "missing",
    // which is not there at all.
    resources.AddResource(u"broken", "xml", {'<', 'x'});
    resources.AddResource(u"AboutLayout", "xml", std::vector<uint8_t>(kLayout, kLayout + std::strlen(kLayout)));
    // Created before the dialogs, so that it catches what their constructors log.
    CapturedLog log;
    for (const std::u16string name : {u"missing", u"broken"}) {
        boost::intrusive_ptr<QELAboutDlog> dialog(
            new QELAboutDlog(resources, "no_picture", PointF(14, 5), name, nullptr, nullptr));
        EXPECT_EQ(dialog->GetNodeForID("root"), nullptr);
    }
    boost::intrusive_ptr<QELAboutDlog> dialog(
        new QELAboutDlog(resources, "no_picture", PointF(14, 5), u"AboutLayout", nullptr, nullptr));
    // With no picture the size reaches from 0 to the far edge of the shifted layout: 14 + 300 =
    // 314 and 5 + 200 = 205.
    EXPECT_EQ(dialog->GetContainer()->UI_GetLocalRectF().width, 314);
    EXPECT_EQ(dialog->GetContainer()->UI_GetLocalRectF().height, 205);
    EXPECT_NE(log.Text().find("no layout missing"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("no image resource no_picture"), std::string::npos) << log.Text();
}

}
}
