// Buttons driven by the mouse and keys: the order of interactive steps and plain changes, values and focus, and the
// rings that show the keys and the default button.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/controls/UI_Button.h"
#include "toolkit/qelui/ui/Theme.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cstdlib>
#include <utility>

#include <string>

namespace {

using namespace toolkit_tests;
using namespace qelui::controls;

// Records the messages of a control as text: "begin", "continue", "finish", "cancel", "changed".
void recordMessages(UI_InteractiveControlView& control, std::string& log)
{
    control.NotifyWhenChanged([&log](const MessageT&) { log += "changed "; });
    control.NotifyWhenChangedInteractively([&log](const MessageT& message) {
        static const char* const names[] = {"begin ", "continue ", "finish ", "cancel "};
        log += names[dynamic_cast<const InteractiveChangeMessage&>(message).GetChangeMessage()];
    });
}

struct Fixture {
    boost::intrusive_ptr<OS_Window> window = shownWindow(200, 100);
    boost::intrusive_ptr<UI_TextButton> button{new UI_TextButton};
    std::string log;

    Fixture()
    {
        button->UI_SetLocalRectF(RectF(10, 10, 80, 30));
        button->SetLabelText(u"Press");
        window->ChildPushBack(button);
        recordMessages(*button, log);
    }
};

TEST(Button, ClickBeginsTellsTheChangeThenFinishes)
{
    Fixture f;
    click(*f.window, 20, 20);
    EXPECT_EQ(f.log, "begin changed finish ");
    EXPECT_TRUE(f.button->UI_HasKeyboardFocus());
}

TEST(Button, ReleaseOutsideCancels)
{
    Fixture f;
    QWidget* widget = widgetOf(*f.window);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(widget, QPoint(150, 80));
    EXPECT_FALSE(f.button->IsPressed());
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
    EXPECT_EQ(f.log, "begin cancel ");
}

TEST(Button, NotificationOnMouseDownTellsAtThePress)
{
    Fixture f;
    f.button->SetNotificationOnMouseDown(true);
    QTest::mousePress(widgetOf(*f.window), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(f.log, "begin changed ");
    QTest::mouseRelease(widgetOf(*f.window), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(f.log, "begin changed finish ");
}

TEST(Button, SpaceClicksTheFocusedButtonAndButtonsThatAreNotSpringLoadedToggle)
{
    Fixture f;
    f.button->SetSpringLoaded(false);
    ASSERT_TRUE(f.button->UI_GainKeyboardFocus());
    QTest::keyClick(widgetOf(*f.window), Qt::Key_Space);
    EXPECT_EQ(f.log, "begin changed finish ");
    EXPECT_EQ(f.button->GetValue(), 1);
    QTest::keyClick(widgetOf(*f.window), Qt::Key_Space);
    EXPECT_EQ(f.button->GetValue(), 0);
}

// The colour a grab shows for the theme's colour.
QColor themeColour(int32_t id)
{
    const qelui::vellam::ColorRGBA colour = GetColor(id);
    return QColor::fromRgbF(colour.red, colour.green, colour.blue);
}

bool looksLike(const QColor& shown, const QColor& wanted)
{
    return std::abs(shown.red() - wanted.red()) <= 8 && std::abs(shown.green() - wanted.green()) <= 8 &&
           std::abs(shown.blue() - wanted.blue()) <= 8;
}

// The default button's ring is its border; the keys show as a ring inside the border, so that a focused default button
// looks apart from one that only stands for Enter.
TEST(Button, TheKeysShowAsARingInsideTheBorderApartFromTheDefaultButtonsRing)
{
    struct Case {
        bool isDefault, focused;
        int32_t border, inside;
    };
    for (const Case& c : {Case{true, false, kColor_FocusRing, kColor_ControlFill},
                          Case{true, true, kColor_FocusRing, kColor_FocusRing},
                          Case{false, true, kColor_ControlBorder, kColor_FocusRing},
                          Case{false, false, kColor_ControlBorder, kColor_ControlFill}}) {
        Fixture f;
        f.button->SetDefaultButton(c.isDefault);
        if (c.focused) {
            ASSERT_TRUE(f.button->UI_GainKeyboardFocus());
        }
        const QImage picture = grab(*f.window);
        const std::string what = std::string(c.isDefault ? "default" : "plain") + (c.focused ? ", focused" : "");
        // Left of the label, half way down: the border's column, then the one past a pixel's gap.
        for (const auto& [x, id] : {std::pair{10, c.border}, std::pair{12, c.inside}}) {
            const QColor shown = picture.pixelColor(x, 25);
            EXPECT_TRUE(looksLike(shown, themeColour(id)))
                << what << ": at x " << x << " " << shown.name().toStdString() << ", not the theme's colour " << id
                << " " << themeColour(id).name().toStdString();
        }
    }
}

TEST(Button, DisabledButtonIgnoresTheMouse)
{
    Fixture f;
    f.button->SetDisabled(true);
    click(*f.window, 20, 20);
    EXPECT_EQ(f.log, "");
    EXPECT_FALSE(f.button->UI_HasKeyboardFocus());
}

TEST(Button, TestingSupportSendsTheMessages)
{
    Fixture f;
    UI_TestingSupport::SimulateContinueInteractiveChange(f.button.get(), 7);
    UI_TestingSupport::SendControlValueChangeMessage(f.button.get());
    EXPECT_EQ(f.log, "continue changed ");
}

}
