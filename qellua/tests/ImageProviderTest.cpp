// The image provider: names tried for a state, the fallbacks among the application's image resources, and the
// pictures script-made picture buttons and static images draw.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/testing/WindowInput.h"
#include "qellua/utility/ImageProvider.h"

#include "toolkit/qelcore/config/Error.h"

#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

namespace qellua_tests {

namespace {

using qellua::uit::CandidateImageNames;
using qellua::uit::ImageProvider;
namespace controls = qelui::controls;

using Names = std::vector<std::string>;

// The colours of the images "_N", "_P", "_R", "_D" and the plain base name.
const QColor kColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
const char* const kSuffixes[] = {"_N", "_P", "_R", "_N_D", ""};

std::vector<uint8_t> SolidPng(const QColor& colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A dark window background for the scope.
class DarkTheme {
public:
    DarkTheme() : background_(qelui::ui::GetColor(qelui::ui::kColor_WindowBackground))
    {
        qelui::ui::Theme::Get()->SetColor(qelui::ui::kColor_WindowBackground, {0.1f, 0.1f, 0.1f, 1});
    }
    ~DarkTheme() { qelui::ui::Theme::Get()->SetColor(qelui::ui::kColor_WindowBackground, background_); }
    DarkTheme(const DarkTheme&) = delete;
    DarkTheme& operator=(const DarkTheme&) = delete;

private:
    qelui::vellam::ColorRGBA background_;
};

class ImageProviderTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        window_ = new qelui::ui::OS_Window();
        window_->UI_SetLocalRectF(qelcore::geom::RectF(0, 0, 200, 100));
        window_->UI_Show(true);
    }

    void TearDown() override
    {
        window_->UI_Show(false);
        window_.reset();
        ControlsTest::TearDown();
    }

    // The toolkit control of the script's global, placed in the window at the rectangle.
    template <typename Control>
    Control* Placed(const std::string& global, const qelcore::geom::RectF& rect)
    {
        Control* control = ControlOf<Control>(global);
        control->UI_SetLocalRectF(rect);
        window_->ChildPushBack(control);
        return control;
    }

    // The colour the window shows at the point.
    QColor ColourAt(int x, int y)
    {
        QCoreApplication::processEvents();
        return static_cast<QWidget*>(window_->GetPlatformWindow())->grab().toImage().pixelColor(x, y);
    }

    // Adds the images of the base name whose suffixes the letters name ('N', 'P', 'R', 'D', 'B' for the base
    // name alone), each in its own colour.
    void AddImages(const std::string& base, const std::string& letters)
    {
        const std::string all = "NPRDB";
        for (const char letter : letters) {
            const size_t index = all.find(letter);
            const std::string name = base + kSuffixes[index];
            app_->GetAppResourceManager()->AddResource(std::u16string(name.begin(), name.end()), "png",
                                                       SolidPng(kColours[index]));
        }
    }

    // The name of the image the provider sets for a picture button of the base name in the state, "" for none.
    std::string Supplied(const std::string& base, uint8_t flags) const
    {
        const boost::intrusive_ptr<controls::UI_PictureButton> button(new controls::UI_PictureButton());
        button->SetImageBaseName(base);
        const controls::UI_PictureSupplyMessage message(button.get(), flags);
        ImageProvider::GetInstance().SupplyPicture(message);
        if (!message.GetImage())
            return "";
        for (const char* suffix : kSuffixes) {
            if (message.GetImage() == ImageProvider::LoadImage(base + suffix))
                return base + suffix;
        }
        return "(another image)";
    }

    boost::intrusive_ptr<qelui::ui::OS_Window> window_;
};

}

TEST(ImageNames, CandidatesInOrderEachOnce)
{
    const struct {
        uint8_t flags;
        bool dark;
        bool rollover;
        Names names;
    } cases[] = {
        {0, false, true, {"b_N", "b"}},
        {0, true, true, {"b_N_D", "b_N", "b"}},
        {1, false, true, {"b_P", "b_R", "b_N", "b"}},
        {1, true, true, {"b_P_D", "b_R_D", "b_N_D", "b_N", "b"}},
        {2, false, true, {"b_R", "b_N", "b"}},
        {2, false, false, {"b_N", "b"}},
        {3, false, true, {"b_P", "b_R", "b_N", "b"}},
        // The rolled-over image stays the fallback of an "on" state.
        {4 | 1 | 2, false, true, {"b_N", "b_R", "b"}},
        {4 | 2, false, true, {"b_N", "b"}},
        {4, true, true, {"b_N_D", "b_N", "b"}},
    };
    for (const auto& names : cases) {
        SCOPED_TRACE(testing::Message() << int(names.flags) << " dark " << names.dark << " rollover "
                                        << names.rollover);
        EXPECT_EQ(CandidateImageNames("b", names.flags, names.dark, names.rollover), names.names);
    }
}

using ImageProviderFixture = ImageProviderTest;

TEST_F(ImageProviderFixture, FirstImageThatLoadsWins)
{
    const struct {
        const char* images;
        uint8_t flags;
        const char* suffix;
    } cases[] = {
        {"NPR", 0, "_N"},
        {"NPR", 1, "_P"},
        {"NPR", 2, "_R"},
        {"NPR", 4 | 1 | 2, "_N"},
        {"NR", 1, "_R"},
        {"N", 1, "_N"},
        {"N", 2, "_N"},
        {"B", 2, ""},
        {"PR", 0, nullptr},
        {"", 1, nullptr},
    };
    int index = 0;
    for (const auto& supply : cases) {
        SCOPED_TRACE(testing::Message() << supply.images << " flags " << int(supply.flags));
        const std::string base = "case" + std::to_string(index++);
        AddImages(base, supply.images);
        EXPECT_EQ(Supplied(base, supply.flags), supply.suffix ? base + supply.suffix : "");
    }
}

TEST_F(ImageProviderFixture, ControlsWithoutNameOrOfAnotherClassGetNothing)
{
    AddImages("", "NB");
    const boost::intrusive_ptr<controls::UI_StaticImage> image(new controls::UI_StaticImage());
    const controls::UI_PictureSupplyMessage unnamed(image.get(), 0);
    ImageProvider::GetInstance().SupplyPicture(unnamed);
    EXPECT_FALSE(unnamed.GetImage());
    const boost::intrusive_ptr<controls::UI_Button> button(new controls::UI_Button());
    const controls::UI_PictureSupplyMessage other(button.get(), 0);
    ImageProvider::GetInstance().SupplyPicture(other);
    EXPECT_FALSE(other.GetImage());
    EXPECT_THROW((*qellua::uit::MakeImageSupplyFunction())(controls::MessageT(button.get())), qelcore::config::Error);
}

// Buttons and images made by scripts draw what the provider picks for their state.
TEST_F(ImageProviderFixture, ScriptControlsDrawTheProvidersPictures)
{
    AddImages("pic", "NPR");
    AddImages("still", "B");
    Run("b = qc.NewPictureButton('pic') s = qc.NewStaticImage('still')");
    auto* button = Placed<controls::UI_PictureButton>("b", qelcore::geom::RectF(10, 10, 40, 40));
    Placed<controls::UI_StaticImage>("s", qelcore::geom::RectF(80, 10, 8, 8));
    EXPECT_EQ(ColourAt(30, 30), QColor(Qt::red));
    EXPECT_EQ(ColourAt(84, 14), QColor(Qt::magenta));
    ASSERT_TRUE(
        qellua::testing::SendMouse(*button, qelui::ui::PointF(20, 20), qellua::testing::MouseGesture::Move, 0, 0));
    EXPECT_EQ(ColourAt(30, 30), QColor(Qt::blue));
    button->SetValue(1);
    EXPECT_EQ(ColourAt(30, 30), QColor(Qt::green));
    button->UI_SetDisabled(true);
    EXPECT_EQ(ColourAt(30, 30), QColor(Qt::red));
}

// Dark themes have pictures of their own, and fall back to the others.
TEST_F(ImageProviderFixture, DarkThemeTakesTheDarkPicture)
{
    AddImages("dark", "ND");
    AddImages("plain", "N");
    const DarkTheme dark;
    Run("d = qc.NewPictureButton('dark') p = qc.NewPictureButton('plain')");
    Placed<controls::UI_PictureButton>("d", qelcore::geom::RectF(10, 10, 40, 40));
    Placed<controls::UI_PictureButton>("p", qelcore::geom::RectF(60, 10, 40, 40));
    EXPECT_EQ(ColourAt(30, 30), QColor(Qt::yellow));
    EXPECT_EQ(ColourAt(80, 30), QColor(Qt::red));
}

// Picture buttons and static images of node archives draw the provider's pictures as script-made ones do.
TEST_F(ImageProviderFixture, ArchivedPicturesDrawTheProvidersPictures)
{
    AddImages("pic", "N");
    AddImages("still", "B");
    const std::string archive = "<UINodeArchive version=\"1\"><node class=\"UI_SubView\" rect=\"0 0 100 60\">"
                                "<node class=\"LuaPictureButton\" id=\"b\" rect=\"10 10 40 40\"/>"
                                "<node class=\"LuaStaticImage\" id=\"s\" rect=\"80 10 8 8\"/></node></UINodeArchive>";
    app_->GetAppResourceManager()->AddResource(u"Pictures", "xml", std::vector<uint8_t>(archive.begin(), archive.end()));
    Run("l = qc.LoadControlsFromXml('Pictures') "
        "l:GetDescendentByID('b'):SetImageBaseName('pic') l:GetDescendentByID('s'):SetImageName('still')");
    Placed<qelui::ui::UI_Node>("l", qelcore::geom::RectF(0, 0, 100, 60));
    EXPECT_EQ(ColourAt(30, 30), QColor(Qt::red));
    EXPECT_EQ(ColourAt(84, 14), QColor(Qt::magenta));
}

}
